// Resource data as a resource script holds it: dialog templates with their
// controls in template order, string and icon resources, and the version
// block. The program registers one table; dialogs and LoadIcon look up
// their ids in it.
#ifndef DOVI_FRAMEWORK_RESOURCES_H
#define DOVI_FRAMEWORK_RESOURCES_H

#include "framework/types.h"

// The window class of a control.
enum ControlClass { kClassButton, kClassEdit, kClassStatic };

struct ControlTemplate {
  int id;  // IDC_STATIC (-1) for a control without an id
  ControlClass cls;
  DWORD style;       // WS_CHILD and WS_VISIBLE included
  const char* text;  // UTF-8; null for none
  int x, y, cx, cy;  // dialog units
  UINT iconId;       // SS_ICON: the icon resource shown, else 0
};

struct DialogTemplate {
  UINT id;
  const char* caption;
  int x, y, cx, cy;  // dialog units
  DWORD style;
  DWORD exStyle;
  const char* fontFace;  // UTF-8
  int pointSize;
  const ControlTemplate* controls;
  int controlCount;
};

struct StringResource {
  UINT id;
  const char* text;  // UTF-8
};

// An icon group; the file holds every image of the group.
struct IconResource {
  UINT id;
  const char* file;  // path in the program's embedded resources
};

struct VersionResource {
  int fileVersion[4];
  int productVersion[4];
  const char* fileVersionText;
  const char* productVersionText;
  const char* productName;
  const char* internalName;
  const char* fileDescription;
  const char* companyName;
  int language;
  int codePage;
};

struct ResourceTable {
  const DialogTemplate* const* dialogs;
  int dialogCount;
  const StringResource* strings;
  int stringCount;
  const IconResource* icons;
  int iconCount;
  const VersionResource* version;
  const char* helpPage;  // path of the help page in the embedded resources
};

void AfxRegisterResources(const ResourceTable* table);
const ResourceTable* AfxGetResources();

const DialogTemplate* AfxFindDialogTemplate(UINT id);
const IconResource* AfxFindIconResource(UINT id);
// The text of string `id`, or null when there is no such string.
const char* AfxFindString(UINT id);

#endif  // DOVI_FRAMEWORK_RESOURCES_H
