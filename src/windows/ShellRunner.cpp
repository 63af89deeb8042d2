#include "windows/ShellRunner.h"

#include <new>

#include "core/EventQueue.h"
#include "platform/Console.h"

void ShellRunner::handleEvent() {
  if (dispatch.currentEvent.code != evShellRun || dispatch.currentEvent.value != kShellCommandRequester)
    return;
  if (Console* console = activeConsole())
    console->runCommand(paramAs<const char>(dispatch.currentEvent.param));
  postOrDrop(evShellEnd, 0, uintptr_t{0});
  retire(this);
}

bool ShellRunner::start(const char* text) {
  activate();
  return postEvent(evShellBegin, kShellCommandRequester, text);
}

bool runShellCommand(const char* text) {
  if (!text || !*text) return false;
  ShellRunner* runner = new (std::nothrow) ShellRunner;
  if (runner && runner->start(text)) return true;
  delete runner;
  postOrDrop(evError, 0, "Out of memory!");
  return false;
}
