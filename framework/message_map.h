// Static message maps: each class that handles messages lists them in a
// constant table, chained to its base class's table. Dispatch walks the
// tables from the most derived class up and calls the first match.
#ifndef DOVI_FRAMEWORK_MESSAGE_MAP_H
#define DOVI_FRAMEWORK_MESSAGE_MAP_H

#include "framework/types.h"

class CCmdTarget;

enum MessageSignature {
  kSigEnd = 0,
  kSigVoid,        // void Handler()
  kSigSysCommand,  // void Handler(UINT nID, LPARAM lParam)
  kSigQueryIcon,   // HICON Handler()
  kSigDropFiles,   // void Handler(HDROP hDropInfo)
};

struct MessageMapEntry {
  UINT message;
  UINT code;  // notification code of WM_COMMAND, else 0
  UINT id;    // control or command id of WM_COMMAND, else 0
  MessageSignature sig;
  void (CCmdTarget::*pfnVoid)();
  void (CCmdTarget::*pfnSysCommand)(UINT, LPARAM);
  HICON (CCmdTarget::*pfnQueryIcon)();
  void (CCmdTarget::*pfnDropFiles)(HDROP);
};

struct MessageMap {
  const MessageMap* (*pfnGetBaseMap)();
  const MessageMapEntry* entries;
};

class CCmdTarget {
 public:
  virtual ~CCmdTarget() = default;

  // The first entry for the message, in this class's map or a base's; null
  // when no map has one.
  const MessageMapEntry* FindMessageEntry(UINT message, UINT code, UINT id) const;

  // Calls the handler of a WM_COMMAND entry; false when there is none.
  bool DispatchCommand(UINT id, UINT code);

 protected:
  static const MessageMap* GetThisMessageMap();
  virtual const MessageMap* GetMessageMap() const;
};

#define DECLARE_MESSAGE_MAP()                   \
 protected:                                     \
  static const MessageMap* GetThisMessageMap(); \
  const MessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
  const MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const MessageMap* theClass::GetThisMessageMap() {                                 \
    using ThisClass [[maybe_unused]] = theClass;                                    \
    using TheBaseClass = baseClass;                                                 \
    static const MessageMapEntry kEntries[] = {
#define END_MESSAGE_MAP()                                                      \
  { 0, 0, 0, kSigEnd, nullptr, nullptr, nullptr, nullptr }                     \
  }                                                                            \
  ;                                                                            \
  static const MessageMap kMap = {&TheBaseClass::GetThisMessageMap, kEntries}; \
  return &kMap;                                                                \
  }

#define DOVI_VOID_HANDLER(fn) static_cast<void (CCmdTarget::*)()>(&ThisClass::fn)

#define ON_COMMAND(id, fn)                                                              \
  {WM_COMMAND, 0,      static_cast<UINT>(id), kSigVoid, DOVI_VOID_HANDLER(fn), nullptr, \
   nullptr,    nullptr},
#define ON_BN_CLICKED(id, fn)                                                               \
  {WM_COMMAND, BN_CLICKED, static_cast<UINT>(id), kSigVoid, DOVI_VOID_HANDLER(fn), nullptr, \
   nullptr,    nullptr},
#define ON_EN_CHANGE(id, fn)                                                               \
  {WM_COMMAND, EN_CHANGE, static_cast<UINT>(id), kSigVoid, DOVI_VOID_HANDLER(fn), nullptr, \
   nullptr,    nullptr},
#define ON_WM_SYSCOMMAND()                                                    \
  {WM_SYSCOMMAND,                                                             \
   0,                                                                         \
   0,                                                                         \
   kSigSysCommand,                                                            \
   nullptr,                                                                   \
   static_cast<void (CCmdTarget::*)(UINT, LPARAM)>(&ThisClass::OnSysCommand), \
   nullptr,                                                                   \
   nullptr},
#define ON_WM_QUERYDRAGICON()                                         \
  {WM_QUERYDRAGICON,                                                  \
   0,                                                                 \
   0,                                                                 \
   kSigQueryIcon,                                                     \
   nullptr,                                                           \
   nullptr,                                                           \
   static_cast<HICON (CCmdTarget::*)()>(&ThisClass::OnQueryDragIcon), \
   nullptr},
#define ON_WM_DROPFILES() \
  {WM_DROPFILES,          \
   0,                     \
   0,                     \
   kSigDropFiles,         \
   nullptr,               \
   nullptr,               \
   nullptr,               \
   static_cast<void (CCmdTarget::*)(HDROP)>(&ThisClass::OnDropFiles)},

#endif  // DOVI_FRAMEWORK_MESSAGE_MAP_H
