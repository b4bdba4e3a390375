// The engine's one contact with the user: a text shown with a stop or an
// information icon. The command line prints it, the window shows a modal
// box, tests record it.
#ifndef DOVI_ENGINE_BASE_MESSAGE_DISPLAY_H
#define DOVI_ENGINE_BASE_MESSAGE_DISPLAY_H

// Message types, with the values of the platform's message-box flags.
constexpr int kMessageStop = 16;
constexpr int kMessageInformation = 64;

class MessageDisplay {
 public:
  virtual ~MessageDisplay() = default;
  // `text` is UTF-8. Returns when the user has seen the message.
  virtual void ShowMessage(const char* text, int type) = 0;
};

#endif  // DOVI_ENGINE_BASE_MESSAGE_DISPLAY_H
