// The configuration file kolvex_config.dat: which four files a run works on,
// their reflection formats, and whether message boxes are shown.
//
// Keyword lines: the keyword anywhere in columns 1-6 (any case), the value
// from column 7. Keywords EXP, PRINT, INPUT, OUTPUT (file names) and INFORM,
// OFORM, RUN (integers); the last occurrence wins.
#pragma once

#include <cstddef>
#include <fstream>
#include <string>
#include <string_view>

#include "include/state.h"

namespace kolvex {

inline constexpr const char* kConfigName = "kolvex_config.dat";
// Longest configuration line; a longer one would cut a file name and is a read error.
inline constexpr std::size_t kConfigLineWidth = 512;

// Opens the configuration file of the engine directory for reading. ierr 0
// opened, 1 there is none (none is created), -1 it is there but cannot be
// opened, or the engine directory is unknown; with -1, `why` (when given)
// names the file and the system's reason.
void OPEN_DEFAULT(const Engine& e, std::ifstream& config, int& ierr, std::string* why = nullptr);

// Reads the configuration into FNAME, ILEN, DIR, INFORM, OFORM and IRUN and
// clears IOPEN. ierr 0 read without fault; 1 the file does not exist; -1 it
// could not be opened; 2 a line was unreadable (also a line longer than 512
// characters, or a file name that begins or ends in a tab or holds a NUL
// character) or a number was
// not an integer; 3 INFORM outside 1-3; 4 OFORM outside 1-4 (4 over 3 over
// 2); 5 the file holds no keyword line at all; 6 it is not text (a NUL
// byte outside a file name, a UTF-16 byte-order mark) and no keyword stands
// on a line without a NUL; 7 its keyword lines are text but a NUL byte stands
// outside a file name; 6 and 7 over every other code. With ierr 2, `why`
// (when given) names the first unreadable line and the reason; with 7, the
// line of the first NUL ("line 3"); with -1, the file and the reason. Of a
// line, no more is kept than kConfigLineWidth characters, however long it is.
void READ_CONFIG_FILE(Engine& e, int& ierr, std::string* why = nullptr);

// The fatal message when there is no configuration file: where it was
// looked for, and a file of that name in another case beside the program
// (the name must be in lower case), or else one in the working directory,
// which is not read, when there is one.
std::string config_not_found(const Engine& e);

// Repairs format codes out of range when the file's name shows an hkl file
// (with a warning), or raises a fatal error. ierr (3 or 4 on entry) becomes 0
// when every code out of range was repaired.
void FIX_FILEFORMAT(Engine& e, int& ierr);

// Writes a configuration file from the current members (the engine itself
// never calls it; the editor has its own writer). ierr 0, -1 cannot open, 2
// write error.
void WRITE_CONFIG_FILE(Engine& e, int& ierr);

// Pieces of the reader, exposed for tests.
enum class ConfigKey { None, EXP, PRINT, INPUT, OUTPUT, INFORM, OFORM, RUN };
// The keyword of a line: the first of EXP, PRINT, INPUT, OUTPUT, INFORM,
// OFORM, RUN found in columns 1-6 after upper-casing them.
ConfigKey config_keyword(std::string_view line);

enum class FreeInt { Blank, Ok, Bad };
// The first blank- or comma-delimited item of `text` as an integer: Blank when
// there is none (value unchanged), Bad when it is not an integer.
FreeInt read_free_integer(std::string_view text, int& value);

// Directory part of a file name, last "\" (or else last "/") included; empty
// when there is none or the name ends in it.
std::string directory_part(const std::string& name);

}  // namespace kolvex
