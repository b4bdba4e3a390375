/*
 * Finds a command's handler by walking linked message maps, from the object's own towards this
 * root, and calls it.
 */
#include "framework/message_map.h"

const MessageMap* CCmdTarget::GetThisMessageMap() {
  // The lone kSigEnd entry stops the search loop, which has no other bound.
  static const MessageMapEntry kEntries[] = {
      {0, 0, 0, kSigEnd, nullptr, nullptr, nullptr, nullptr}};
  static const MessageMap kMap = {nullptr, kEntries};
  return &kMap;
}

const MessageMap* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const MessageMapEntry* CCmdTarget::FindMessageEntry(UINT message, UINT code, UINT id) const {
  // The first match wins, so an entry hides those for the same command in base maps.
  for (const MessageMap* map = GetMessageMap(); map;
       map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const MessageMapEntry* e = map->entries; e->sig != kSigEnd; ++e) {
      if (e->message == message && e->code == code && e->id == id) return e;
    }
  }
  return nullptr;
}

bool CCmdTarget::DispatchCommand(UINT id, UINT code) {
  const MessageMapEntry* e = FindMessageEntry(WM_COMMAND, code, id);
  // A match with another signature also returns false, without trying base maps.
  if (!e || e->sig != kSigVoid) return false;
  (this->*(e->pfnVoid))();
  return true;
}
