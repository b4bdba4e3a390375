/*
 * Keeps a pointer to the one registered resource table and finds dialogs, icons and strings in it
 * by linear search; the first match wins.
 */
#include "framework/resources.h"

namespace {
const ResourceTable* g_resources = nullptr;
}

// Only the pointer is kept, so the table must outlive every lookup and every pointer a lookup
// returned.
void AfxRegisterResources(const ResourceTable* table) { g_resources = table; }

const ResourceTable* AfxGetResources() { return g_resources; }

const DialogTemplate* AfxFindDialogTemplate(UINT id) {
  if (!g_resources) return nullptr;
  for (int i = 0; i < g_resources->dialogCount; ++i) {
    if (g_resources->dialogs[i]->id == id) return g_resources->dialogs[i];
  }
  return nullptr;
}

const IconResource* AfxFindIconResource(UINT id) {
  if (!g_resources) return nullptr;
  for (int i = 0; i < g_resources->iconCount; ++i) {
    if (g_resources->icons[i].id == id) return &g_resources->icons[i];
  }
  return nullptr;
}

const char* AfxFindString(UINT id) {
  if (!g_resources) return nullptr;
  for (int i = 0; i < g_resources->stringCount; ++i) {
    if (g_resources->strings[i].id == id) return g_resources->strings[i].text;
  }
  return nullptr;
}
