// Lumetra.exe: the main window on Win32 alone. The window's rules are the
// core's TWindowModel; TMainWindow (main_window.h) draws what the model says
// and forwards the user's events to it. This file starts it: the common
// controls, the start folder and the file named on the command line.
#include "win32/main_window.h"

#include <memory>
#include <string>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  using namespace lumetra;
  sys::ForbidCoreDumps();
  INITCOMMONCONTROLSEX controls{static_cast<DWORD>(sizeof controls), ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);

  std::wstring startDir(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(startDir.size()), startDir.data());
    if (n < startDir.size()) {
      startDir.resize(n);
      break;
    }
    startDir.resize(n);
  }
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::wstring startFile = argv && argc > 1 ? argv[1] : L"";
  if (argv) LocalFree(argv);

  auto window = std::make_unique<win32::TMainWindow>(instance, startDir);
  if (!window->Create(show)) {
    MessageBoxW(nullptr, L"Окно не удалось создать.", L"Lumetra", MB_OK | MB_ICONERROR);
    return 1;
  }
  window->Run(startFile);
  return 0;
}
