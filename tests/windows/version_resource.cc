// Prints what Windows reads of a program's resources: the numbers and the
// texts of its version resource, as Explorer's file properties show them,
// and its application manifest.
//
//   version_resource PROGRAM
//
// Each line is "NAME: VALUE"; the manifest follows a line "manifest:".
// Exit status 1: the program has no version resource or no manifest; 125:
// wrong arguments.
#include <windows.h>
// After windows.h, which they need.
#include <shellapi.h>
#include <winver.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Utf8(const wchar_t* text, int length) {
  int size = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    ::WideCharToMultiByte(CP_UTF8, 0, text, length, utf8.data(), size, nullptr, nullptr);
  }
  return utf8;
}

std::string FourNumbers(DWORD high, DWORD low) {
  return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." +
         std::to_string(HIWORD(low)) + "." + std::to_string(LOWORD(low));
}

bool PrintVersion(const wchar_t* program) {
  DWORD ignored = 0;
  DWORD size = ::GetFileVersionInfoSizeW(program, &ignored);
  if (size == 0) return false;
  std::vector<unsigned char> data(size);
  if (!::GetFileVersionInfoW(program, 0, size, data.data())) return false;
  void* value = nullptr;
  UINT length = 0;
  if (!::VerQueryValueW(data.data(), L"\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO)) {
    return false;
  }
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  std::printf("fixed file version: %s\n",
              FourNumbers(fixed->dwFileVersionMS, fixed->dwFileVersionLS).c_str());
  std::printf("fixed product version: %s\n",
              FourNumbers(fixed->dwProductVersionMS, fixed->dwProductVersionLS).c_str());
  std::printf("file type: %s\n", fixed->dwFileType == VFT_APP ? "application" : "other");
  for (const wchar_t* name :
       {L"CompanyName", L"FileDescription", L"FileVersion", L"InternalName", L"LegalCopyright",
        L"OriginalFilename", L"ProductName", L"ProductVersion"}) {
    std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (::VerQueryValueW(data.data(), path.c_str(), &value, &length) && length > 0) {
      // The length counts the text's closing NUL.
      std::printf("%s: %s\n", Utf8(name, -1).c_str(),
                  Utf8(static_cast<const wchar_t*>(value), static_cast<int>(length) - 1).c_str());
    }
  }
  return true;
}

bool PrintManifest(const wchar_t* program) {
  HMODULE module = ::LoadLibraryExW(program, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) return false;
  bool found = false;
  HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  HGLOBAL loaded = resource != nullptr ? ::LoadResource(module, resource) : nullptr;
  const void* bytes = loaded != nullptr ? ::LockResource(loaded) : nullptr;
  if (bytes != nullptr) {
    std::printf("manifest:\n");
    std::fwrite(bytes, 1, ::SizeofResource(module, resource), stdout);
    found = true;
  }
  ::FreeLibrary(module);
  return found;
}

}  // namespace

int main() {
  int count = 0;
  LPWSTR* words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (words == nullptr || count != 2) {
    std::fputs("usage: version_resource PROGRAM\n", stderr);
    return 125;
  }
  bool version = PrintVersion(words[1]);
  bool manifest = PrintManifest(words[1]);
  if (!version) std::fputs("version_resource: no version resource\n", stderr);
  if (!manifest) std::fputs("version_resource: no application manifest\n", stderr);
  return version && manifest ? 0 : 1;
}
