#!/usr/bin/env bash
# What a tierlog.exe imports, read from its import table (objdump -p),
# against the list below of what the program may import and the first
# Windows that has each function; and the Windows version its header asks
# for. Every import must be listed and be there on the oldest Windows the
# build is for: XP SP3 for the 32-bit build, 7 for the 64-bit one.
# Usage: check_imports.sh OBJDUMP TIERLOG_EXE xp|7
#
# Where the versions come from: for KERNEL32.dll and SHELL32.dll, the
# "Minimum supported client" of each function's page in Microsoft's Windows
# API reference (learn.microsoft.com/windows/win32/api/<header>/nf-<header>-
# <function>, kept as the field req.target-min-winverclnt in the
# MicrosoftDocs/sdk-api repository), and for the console functions the same
# line of the Windows Console reference (learn.microsoft.com/windows/console,
# repository MicrosoftDocs/Console-Docs). Every row marked "(read)" was read
# there; where a page names two systems ("Windows 2000 Professional, Windows
# XP") the row gives the first. The four KERNEL32.dll rows left unmarked have
# a page that gives no minimum client: the field is empty on the winnt.h pages
# of RtlLookupFunctionEntry, RtlUnwindEx and RtlVirtualUnwind, and the page of
# __C_specific_handler (in the Windows developer notes, not the API
# reference) lists only its header, library and DLL. Their 5.2, the first
# 64-bit Windows (XP x64), is from memory; only the 64-bit build imports them.
# msvcrt.dll is the C runtime that Windows itself ships; its reference names
# no Windows versions, so its rows were not read anywhere: they give, from
# memory, the first Windows whose msvcrt.dll exports the function: the C
# library and the start-up entries that every Windows NT from 4.0 on has, and
# for the 64-bit build the few that came with the first 64-bit Windows (XP
# x64, 5.2).
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 OBJDUMP TIERLOG_EXE xp|7" >&2
  exit 2
fi
objdump=$1
exe=$2
case $3 in
  xp) minimum=5.1 minimum_name="Windows XP" ;;
  7) minimum=6.1 minimum_name="Windows 7" ;;
  *) echo "unknown minimum: $3" >&2; exit 2 ;;
esac

# DLL, function, first Windows (NT version: 2000 = 5.0, XP = 5.1, XP x64 =
# 5.2, Vista = 6.0, 7 = 6.1).
allowed=$(cat <<'LIST'
KERNEL32.dll AddVectoredExceptionHandler 5.1 (read)
KERNEL32.dll CloseHandle 5.0 (read)
KERNEL32.dll CreateEventA 5.1 (read)
KERNEL32.dll CreateFileW 5.1 (read)
KERNEL32.dll CreateSemaphoreA 5.1 (read)
KERNEL32.dll DeleteCriticalSection 5.1 (read)
KERNEL32.dll DeleteFileW 5.1 (read)
KERNEL32.dll DeviceIoControl 5.1 (read)
KERNEL32.dll DuplicateHandle 5.0 (read)
KERNEL32.dll EnterCriticalSection 5.1 (read)
KERNEL32.dll FileTimeToSystemTime 5.1 (read)
KERNEL32.dll FillConsoleOutputAttribute 5.0 (read)
KERNEL32.dll FillConsoleOutputCharacterW 5.0 (read)
KERNEL32.dll FindClose 5.1 (read)
KERNEL32.dll FindFirstFileW 5.1 (read)
KERNEL32.dll FindNextFileW 5.1 (read)
KERNEL32.dll FlushFileBuffers 5.1 (read)
KERNEL32.dll FormatMessageA 5.1 (read)
KERNEL32.dll FreeLibrary 5.1 (read)
KERNEL32.dll GetCommandLineW 5.1 (read)
KERNEL32.dll GetConsoleMode 5.0 (read)
KERNEL32.dll GetConsoleScreenBufferInfo 5.0 (read)
KERNEL32.dll GetCurrentProcess 5.1 (read)
KERNEL32.dll GetCurrentProcessId 5.1 (read)
KERNEL32.dll GetCurrentThread 5.1 (read)
KERNEL32.dll GetCurrentThreadId 5.1 (read)
KERNEL32.dll GetDriveTypeW 5.1 (read)
KERNEL32.dll GetFileAttributesW 5.1 (read)
KERNEL32.dll GetFileInformationByHandle 5.1 (read)
KERNEL32.dll GetFileSizeEx 5.1 (read)
KERNEL32.dll GetFileType 5.1 (read)
KERNEL32.dll GetFullPathNameW 5.1 (read)
KERNEL32.dll GetHandleInformation 5.0 (read)
KERNEL32.dll GetLastError 5.1 (read)
KERNEL32.dll GetModuleHandleA 5.1 (read)
KERNEL32.dll GetModuleHandleW 5.1 (read)
KERNEL32.dll GetProcAddress 5.1 (read)
KERNEL32.dll GetProcessAffinityMask 5.1 (read)
KERNEL32.dll GetProcessTimes 5.1 (read)
KERNEL32.dll GetStartupInfoA 5.1 (read)
KERNEL32.dll GetStdHandle 5.0 (read)
KERNEL32.dll GetSystemInfo 5.0 (read)
KERNEL32.dll GetSystemTimeAdjustment 5.0 (read)
KERNEL32.dll GetSystemTimeAsFileTime 5.0 (read)
KERNEL32.dll GetThreadContext 5.1 (read)
KERNEL32.dll GetThreadPriority 5.1 (read)
KERNEL32.dll GetThreadTimes 5.1 (read)
KERNEL32.dll GetTickCount64 6.0 (read)
KERNEL32.dll InitializeCriticalSection 5.1 (read)
KERNEL32.dll IsDBCSLeadByteEx 5.0 (read)
KERNEL32.dll IsDebuggerPresent 5.1 (read)
KERNEL32.dll LeaveCriticalSection 5.1 (read)
KERNEL32.dll LoadLibraryA 5.1 (read)
KERNEL32.dll LoadLibraryW 5.1 (read)
KERNEL32.dll LocalFree 5.1 (read)
KERNEL32.dll LockFileEx 5.1 (read)
KERNEL32.dll MoveFileExW 5.1 (read)
KERNEL32.dll MultiByteToWideChar 5.0 (read)
KERNEL32.dll OpenProcess 5.1 (read)
KERNEL32.dll OutputDebugStringA 5.1 (read)
KERNEL32.dll QueryPerformanceCounter 5.0 (read)
KERNEL32.dll QueryPerformanceFrequency 5.0 (read)
KERNEL32.dll RaiseException 5.1 (read)
KERNEL32.dll ReadFile 5.1 (read)
KERNEL32.dll ReleaseSemaphore 5.1 (read)
KERNEL32.dll RemoveVectoredExceptionHandler 5.1 (read)
KERNEL32.dll ResetEvent 5.1 (read)
KERNEL32.dll ResumeThread 5.1 (read)
KERNEL32.dll RtlCaptureContext 5.1 (read)
KERNEL32.dll RtlLookupFunctionEntry 5.2
KERNEL32.dll RtlUnwindEx 5.2
KERNEL32.dll RtlVirtualUnwind 5.2
KERNEL32.dll SetConsoleCursorPosition 5.0 (read)
KERNEL32.dll SetConsoleMode 5.0 (read)
KERNEL32.dll SetCurrentDirectoryW 5.1 (read)
KERNEL32.dll SetEndOfFile 5.1 (read)
KERNEL32.dll SetEvent 5.1 (read)
KERNEL32.dll SetFilePointerEx 5.1 (read)
KERNEL32.dll SetLastError 5.1 (read)
KERNEL32.dll SetProcessAffinityMask 5.1 (read)
KERNEL32.dll SetSystemTime 5.0 (read)
KERNEL32.dll SetThreadContext 5.1 (read)
KERNEL32.dll SetThreadPriority 5.1 (read)
KERNEL32.dll SetUnhandledExceptionFilter 5.1 (read)
KERNEL32.dll Sleep 5.1 (read)
KERNEL32.dll SuspendThread 5.1 (read)
KERNEL32.dll SystemTimeToTzSpecificLocalTime 5.0 (read)
KERNEL32.dll TlsAlloc 5.1 (read)
KERNEL32.dll TlsGetValue 5.1 (read)
KERNEL32.dll TlsSetValue 5.1 (read)
KERNEL32.dll TryEnterCriticalSection 5.1 (read)
KERNEL32.dll VirtualProtect 5.1 (read)
KERNEL32.dll VirtualQuery 5.1 (read)
KERNEL32.dll WaitForMultipleObjects 5.1 (read)
KERNEL32.dll WaitForSingleObject 5.1 (read)
KERNEL32.dll WideCharToMultiByte 5.0 (read)
KERNEL32.dll WriteConsoleOutputCharacterW 5.0 (read)
KERNEL32.dll WriteConsoleW 5.0 (read)
KERNEL32.dll WriteFile 5.1 (read)
KERNEL32.dll __C_specific_handler 5.2
SHELL32.dll CommandLineToArgvW 5.0 (read)
msvcrt.dll ___lc_codepage_func 5.2
msvcrt.dll ___mb_cur_max_func 5.2
msvcrt.dll __getmainargs 4.0
msvcrt.dll __initenv 4.0
msvcrt.dll __iob_func 5.2
msvcrt.dll __mb_cur_max 4.0
msvcrt.dll __p__acmdln 4.0
msvcrt.dll __p__commode 4.0
msvcrt.dll __p__fmode 4.0
msvcrt.dll __set_app_type 4.0
msvcrt.dll __setusermatherr 4.0
msvcrt.dll _acmdln 4.0
msvcrt.dll _amsg_exit 4.0
msvcrt.dll _assert 4.0
msvcrt.dll _beginthreadex 4.0
msvcrt.dll _cexit 4.0
msvcrt.dll _close 4.0
msvcrt.dll _commode 4.0
msvcrt.dll _endthreadex 4.0
msvcrt.dll _errno 4.0
msvcrt.dll _fmode 4.0
msvcrt.dll _initterm 4.0
msvcrt.dll _iob 4.0
msvcrt.dll _onexit 4.0
msvcrt.dll _read 4.0
msvcrt.dll _setjmp 4.0
msvcrt.dll _setjmp3 4.0
msvcrt.dll _strdup 4.0
msvcrt.dll _ultoa 4.0
msvcrt.dll abort 4.0
msvcrt.dll atoi 4.0
msvcrt.dll calloc 4.0
msvcrt.dll exit 4.0
msvcrt.dll fprintf 4.0
msvcrt.dll fputc 4.0
msvcrt.dll fputs 4.0
msvcrt.dll free 4.0
msvcrt.dll fwrite 4.0
msvcrt.dll getenv 4.0
msvcrt.dll localeconv 4.0
msvcrt.dll longjmp 4.0
msvcrt.dll malloc 4.0
msvcrt.dll memchr 4.0
msvcrt.dll memcmp 4.0
msvcrt.dll memcpy 4.0
msvcrt.dll memmove 4.0
msvcrt.dll memset 4.0
msvcrt.dll printf 4.0
msvcrt.dll realloc 4.0
msvcrt.dll setlocale 4.0
msvcrt.dll signal 4.0
msvcrt.dll strchr 4.0
msvcrt.dll strcmp 4.0
msvcrt.dll strerror 4.0
msvcrt.dll strlen 4.0
msvcrt.dll strncmp 4.0
msvcrt.dll strtol 4.0
msvcrt.dll vfprintf 4.0
msvcrt.dll wcslen 4.0
LIST
)

# True when version $1 is not newer than version $2 (both MAJOR.MINOR).
not_newer() {
  local a_major=${1%%.*} a_minor=${1#*.} b_major=${2%%.*} b_minor=${2#*.}
  ((a_major < b_major || (a_major == b_major && a_minor <= b_minor)))
}

headers=$("$objdump" -p "$exe")
imports=$(awk '/^[[:space:]]*DLL Name:/ {dll = $3; next}
  dll != "" && /^\t[0-9a-f]+\t +[0-9]+ +[^ ]/ {print dll, $3}
  /^$/ {dll = ""}' <<<"$headers" | sort -u)
[ -n "$imports" ] || { echo "FAIL: no imports read from $exe" >&2; exit 1; }

status=0
count=0
while read -r dll function; do
  count=$((count + 1))
  row=$(awk -v d="$dll" -v f="$function" 'toupper($1) == toupper(d) && $2 == f {print $3}' \
    <<<"$allowed")
  if [ -z "$row" ]; then
    echo "FAIL: $dll $function is imported but not in the list of what the program may import" >&2
    status=1
  elif ! not_newer "$row" "$minimum"; then
    echo "FAIL: $dll $function first came with Windows NT $row, after $minimum_name" >&2
    status=1
  fi
done <<<"$imports"

# Windows refuses to start a program whose header asks for a newer system.
for field in OSystem Subsystem; do
  major=$(awk -v f="Major${field}Version" '$1 == f {print $2}' <<<"$headers")
  minor=$(awk -v f="Minor${field}Version" '$1 == f {print $2}' <<<"$headers")
  if [ -z "$major" ] || ! not_newer "$major.$minor" "$minimum"; then
    echo "FAIL: the header asks for ${field} version $major.$minor, after $minimum_name" >&2
    status=1
  fi
done

if [ "$status" -eq 0 ]; then
  echo "ok: the $count imports of $(basename "$exe") are all there on $minimum_name"
fi
exit $status
