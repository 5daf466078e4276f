// How long a field of the Windows window takes to show a long digit text and
// to take one key typed at its end, for the system's EDIT control and for the
// window's own long-text field. Run under wine by bench/window_field_wine.sh.
//
// Usage: window_field_bench edit|long line|lines|line-wrap|lines-wrap DIGITS KEYS
//   line:  the digits as one unbroken line;
//   lines: in lines of 70 digits ending in CR LF, as "Строки" lays them out;
//   -wrap: in a field that wraps, as the code field does.
// Prints: show_ms and the median, fastest and slowest key in ms.
#include "win32/long_field.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

double Now() {
  static LARGE_INTEGER frequency{};
  if (!frequency.QuadPart) QueryPerformanceFrequency(&frequency);
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Lets the field paint and every pending message through, as the window's loop would.
void Settle(HWND field) {
  UpdateWindow(field);
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  GdiFlush();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: window_field_bench edit|long line|lines|line-wrap|lines-wrap DIGITS KEYS\n");
    return 2;
  }
  const bool useLong = std::strcmp(argv[1], "long") == 0;
  const std::string shape = argv[2];
  const bool lines = shape.rfind("lines", 0) == 0;
  const bool wrap = shape.ends_with("-wrap");
  const long digits = std::atol(argv[3]);
  const int keys = std::atoi(argv[4]);
  HINSTANCE instance = GetModuleHandleW(nullptr);
  lumetra::win32::RegisterLongField(instance);

  HWND frame = CreateWindowExW(0, L"STATIC", L"bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 660, 470, nullptr, nullptr,
                               instance, nullptr);
  // The text field as the window makes it: no wrapping, both scroll bars, Tahoma; or wrapping, as the code field.
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | ES_NOHIDESEL |
                      (wrap ? 0 : WS_HSCROLL | ES_AUTOHSCROLL);
  HWND field = CreateWindowExW(WS_EX_CLIENTEDGE, useLong ? lumetra::win32::LongFieldClass : L"EDIT", L"", style, 8, 20, 520,
                               195, frame, nullptr, instance, nullptr);
  SendMessageW(field, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
  HFONT font = CreateFontW(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Tahoma");
  SendMessageW(field, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  SetFocus(field);
  Settle(field);

  // The digit text as an encryption hands it over: 8-bit digits, widened.
  std::string text;
  text.reserve(static_cast<std::size_t>(digits + digits / 35 + 2));
  for (long i = 0; i < digits; ++i) {
    text.push_back(static_cast<char>('1' + (i * 7 + i / 13) % 9));
    if (lines && (i + 1) % 70 == 0 && i + 1 < digits) text += "\r\n";
  }
  const double start = Now();
  std::wstring wide(text.begin(), text.end());
  SetWindowTextW(field, wide.c_str());
  Settle(field);
  const double shown = Now() - start;

  // Keys typed at the very end of the text: the caret there first.
  const int length = GetWindowTextLengthW(field);
  SendMessageW(field, EM_SETSEL, length, length);
  SendMessageW(field, EM_SCROLLCARET, 0, 0);
  Settle(field);
  std::vector<double> times;
  for (int k = 0; k < keys; ++k) {
    const double before = Now();
    SendMessageW(field, WM_CHAR, L'1' + k % 9, 1);
    Settle(field);
    times.push_back(Now() - before);
  }
  const int after = GetWindowTextLengthW(field);
  if (after != length + keys) {
    std::fprintf(stderr, "the field holds %d units after %d keys, not %d\n", after, keys, length + keys);
    return 1;
  }
  std::sort(times.begin(), times.end());
  const double median = times.empty() ? 0 : times[times.size() / 2];
  std::printf("%s %s %ld digits: show %.0f ms, key median %.1f ms (fastest %.1f, slowest %.1f, %d keys)\n", argv[1],
              argv[2], digits, shown, median, times.empty() ? 0 : times.front(), times.empty() ? 0 : times.back(), keys);
  DestroyWindow(frame);
  return 0;
}
