// Holds a file open for writing, as a board node holds its caller log, while
// it runs a command; then closes the file and exits with the command's status.
//
//   hold_open FILE SHARING COMMAND [ARGUMENT...]
//
// SHARING is what the holder lets others do meanwhile: "deny-none" (read and
// write), "deny-write" (read only) or "exclusive" (nothing). Exit status 125:
// wrong arguments or the file could not be opened; 126: the command did not
// start.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

bool SharingFor(const std::wstring& name, DWORD* share) {
  if (name == L"deny-none") {
    *share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  } else if (name == L"deny-write") {
    *share = FILE_SHARE_READ;
  } else if (name == L"exclusive") {
    *share = 0;
  } else {
    return false;
  }
  return true;
}

// One word of a command line, quoted when it holds a blank or a quote.
std::wstring Quoted(const std::wstring& word) {
  if (!word.empty() && word.find_first_of(L" \t\"") == std::wstring::npos) return word;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

}  // namespace

int main() {
  int count = 0;
  LPWSTR* words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  DWORD share = 0;
  if (words == nullptr || count < 4 || !SharingFor(words[2], &share)) {
    std::fputs("usage: hold_open FILE deny-none|deny-write|exclusive COMMAND [ARGUMENT...]\n",
               stderr);
    return 125;
  }
  HANDLE held = ::CreateFileW(words[1], GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "hold_open: cannot open the file (error %lu)\n", ::GetLastError());
    return 125;
  }
  std::wstring command;
  for (int i = 3; i < count; ++i) {
    if (!command.empty()) command += L' ';
    command += Quoted(words[i]);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
    std::fprintf(stderr, "hold_open: cannot start the command (error %lu)\n", ::GetLastError());
    return 126;
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 126;
  ::GetExitCodeProcess(process.hProcess, &status);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(held);
  ::LocalFree(words);
  return static_cast<int>(status);
}
