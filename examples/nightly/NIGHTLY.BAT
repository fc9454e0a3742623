@ECHO OFF
SETLOCAL ENABLEEXTENSIONS ENABLEDELAYEDEXPANSION
REM TIERLOG's nightly run, for the board's nightly event or the Task
REM Scheduler: copies the history, runs TIERLOG with /S (and the switches
REM given to this batch file) in TIERLOG's folder, keeps the final screen
REM and the lines on standard error in LASTRUN.TXT and ends with TIERLOG's
REM exit status (ERRORLEVEL). On status 0 it prints nothing; on any other
REM status it prints the status, every line TIERLOG wrote to standard error
REM and where the history from before the run is.
REM
REM The copies: SECURITY.HST.BAK and SECURITY.HST.1 are the history as it
REM was before the last run, SECURITY.HST.2 before the run before, and so
REM on up to KEEP; DIR shows when each was written.
REM
REM Settings: the folder of TIERLOG.CFG and tierlog.exe, the history that
REM TIERLOG.CFG names, how many copies of it to keep.
SET BOARD=C:\TIERLOG
SET HISTORY=SECURITY.HST
SET KEEP=7

CD /D "%BOARD%"
IF ERRORLEVEL 1 EXIT /B 2
IF EXIST "%HISTORY%" (
  FOR /L %%N IN (%KEEP%,-1,2) DO (
    SET /A OLDER=%%N-1
    IF EXIST "%HISTORY%.!OLDER!" MOVE /Y "%HISTORY%.!OLDER!" "%HISTORY%.%%N" >NUL
  )
  COPY /Y "%HISTORY%" "%HISTORY%.1" >NUL
  IF ERRORLEVEL 1 GOTO NOCOPY
  COPY /Y "%HISTORY%" "%HISTORY%.BAK" >NUL
  IF ERRORLEVEL 1 GOTO NOCOPY
  SET BEFORE=the history from before this run is in %HISTORY%.BAK and %HISTORY%.1
) ELSE (
  IF EXIST "%HISTORY%.BAK" DEL "%HISTORY%.BAK"
  SET BEFORE=there was no history before this run: nothing copied
)

tierlog.exe /S %* >LASTRUN.TXT 2>LASTRUN.ERR
SET STATUS=%ERRORLEVEL%
TYPE LASTRUN.ERR >>LASTRUN.TXT
IF NOT "%STATUS%"=="0" (
  ECHO TIERLOG ended with status %STATUS% in %BOARD%
  TYPE LASTRUN.ERR
  ECHO !BEFORE!
)
DEL LASTRUN.ERR
EXIT /B %STATUS%

:NOCOPY
ECHO TIERLOG not run: the history %HISTORY% in %BOARD% could not be copied
EXIT /B 2
