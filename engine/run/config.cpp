// Reading (and writing) the configuration file kolvex_config.dat.
#include "include/codes.h"
#include "run/config.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <filesystem>

#include "asa_file.h"
#include "fixed_format.h"
#include "free_format.h"
#include "services/message_text.h"
#include "services/messages.h"
#include "services/streams.h"

namespace kolvex {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kKeywordColumns = 6;   // columns 1-6 hold the keyword, the value starts in 7
// Room for the working directory in the message of a configuration not
// found: the program's directory gets the rest of the message.
constexpr std::size_t kElsewhereRoom = 80;

std::string trim_blanks(const std::string& s) {
    auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    auto last = s.find_last_not_of(' ');
    return s.substr(first, last - first + 1);
}

std::string config_path(const Engine& e) { return e.engine_dir + kConfigName; }

// Applies one line of the file; false when its value cannot be read.
bool apply_line(Engine& e, const std::string& line) {
    ConfigKey key = config_keyword(line);
    std::string value = line.size() > kKeywordColumns ? line.substr(kKeywordColumns) : std::string();
    Files& f = e.files;
    switch (key) {
        case ConfigKey::None: return true;
        case ConfigKey::EXP: f.FNAME[0] = value; return true;
        case ConfigKey::PRINT: f.FNAME[1] = value; return true;
        case ConfigKey::INPUT: f.FNAME[2] = value; return true;
        case ConfigKey::OUTPUT: f.FNAME[3] = value; return true;
        case ConfigKey::INFORM: return read_free_integer(value, f.INFORM) != FreeInt::Bad;
        case ConfigKey::OFORM: return read_free_integer(value, f.OFORM) != FreeInt::Bad;
        case ConfigKey::RUN: return read_free_integer(value, f.IRUN) != FreeInt::Bad;
    }
    return true;
}

bool names_a_file(ConfigKey key) {
    return key == ConfigKey::EXP || key == ConfigKey::PRINT || key == ConfigKey::INPUT || key == ConfigKey::OUTPUT;
}

// The line names a file, and its NUL bytes stand in the name alone.
bool nul_in_name(const std::string& line) {
    return names_a_file(config_keyword(line)) && line.find('\0') >= kKeywordColumns;
}

// A file name that begins or ends in a tab: on a line written by hand, the
// tab was meant as white space, and a file of that name is never the one
// meant. A NUL character ends a name for the system: the name it would open
// is not the one on the line.
const char* name_fault(const std::string& line) {
    if (!names_a_file(config_keyword(line))) return nullptr;
    const std::string name = trim_blanks(line.size() > kKeywordColumns ? line.substr(kKeywordColumns) : "");
    if (!name.empty() && (name.front() == '\t' || name.back() == '\t')) return "the file name begins or ends in a tab";
    if (name.find('\0') != std::string::npos)
        return "the file name holds a NUL character (byte 0)";
    return nullptr;
}

// Left-adjusted names, their lengths and directory parts.
void settle_names(Files& f) {
    for (int k = 0; k < 4; ++k) {
        f.FNAME[k] = trim_blanks(f.FNAME[k]);
        f.ILEN[k] = int(f.FNAME[k].size());
        f.DIR[k] = directory_part(f.FNAME[k]);
    }
}

// A code out of range is repaired from an hkl file name with a warning, or
// refused with a fatal error that lists the valid codes (`choices`).
bool repair_format(Engine& e, int& code, int lowest, int highest, const std::string& name,
                   const char* repaired_layout, const char* fatal_layout, const std::string& choices,
                   int hkl_code) {
    if (code >= lowest && code <= highest) return true;
    if (name.find("hkl") != std::string::npos) {
        WARNING(e, rec::format1(repaired_layout, {static_cast<long long>(code)}));
        code = hkl_code;
        return true;
    }
    ERROR(e, rec::format1(fatal_layout, {static_cast<long long>(code)}) + choices);
    return false;
}

}  // namespace

ConfigKey config_keyword(std::string_view line) {
    std::string cols(line.substr(0, kKeywordColumns));
    for (char& c : cols)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    static constexpr std::pair<const char*, ConfigKey> kKeys[] = {
        {"EXP", ConfigKey::EXP},       {"PRINT", ConfigKey::PRINT}, {"INPUT", ConfigKey::INPUT},
        {"OUTPUT", ConfigKey::OUTPUT}, {"INFORM", ConfigKey::INFORM}, {"OFORM", ConfigKey::OFORM},
        {"RUN", ConfigKey::RUN}};
    for (auto [word, key] : kKeys)
        if (cols.find(word) != std::string::npos) return key;
    return ConfigKey::None;
}

FreeInt read_free_integer(std::string_view text, int& value) {
    switch (rec::FreeFormat(text).integer(value)) {
        case rec::Item::Value: return FreeInt::Ok;
        case rec::Item::Malformed: return FreeInt::Bad;
        default: return FreeInt::Blank;   // nothing, or an empty item before a comma or the slash
    }
}

std::string directory_part(const std::string& name) {
    auto sep = name.rfind('\\');
    if (sep == std::string::npos) sep = name.rfind('/');
    if (sep == std::string::npos || sep + 1 >= name.size()) return {};
    return name.substr(0, sep + 1);
}

void OPEN_DEFAULT(const Engine& e, std::ifstream& config, int& ierr, std::string* why) {
    ierr = -1;
    if (e.engine_dir.empty()) return;
    const std::string path = config_path(e);
    std::error_code ec;
    errno = 0;
    if (!std::filesystem::is_directory(path, ec)) config.open(path);
    const int err = errno;
    if (config.is_open()) {
        ierr = 0;
        return;
    }
    if (std::filesystem::exists(path, ec)) {   // there, but not readable
        if (why) *why = naming("", path, ": " + open_reason(path, err));
        return;
    }
    // Absent. No empty file is left in its place: the next run would take it
    // for a configuration and fail on its missing format numbers.
    ierr = 1;
}

void READ_CONFIG_FILE(Engine& e, int& ierr, std::string* why) {
    Files& f = e.files;
    f.FNAME.fill(std::string());
    f.ILEN.fill(0);
    f.DIR.fill(std::string());
    f.IOPEN.fill(0);
    ierr = 0;

    std::ifstream config;
    OPEN_DEFAULT(e, config, ierr, why);
    if (ierr == 1 || ierr == -1) return;
    skip_byte_order_mark(config);

    int number = 0;
    auto unreadable = [&](const std::string& reason) {
        if (ierr != 2 && why) *why = "line " + std::to_string(number) + ": " + reason;
        ierr = 2;
    };
    bool any_keyword = false;
    // A UTF-16 byte-order mark, or a NUL byte anywhere but in a file name
    // (where it is that name's fault): a UTF-16 or binary file, which may
    // hold a keyword by chance, but no line written as text. A file whose
    // keyword lines are text and that holds a stray NUL elsewhere is not
    // text either, and is told so with the line of its first NUL.
    bool not_text = false, utf16_mark = false, keyword_as_text = false;
    int first_nul = 0;
    // No more of a line is kept than the longest valid one holds, however
    // long the line is.
    for (;;) {
        const BoundedLine read = read_bounded_line(config, kConfigLineWidth);
        if (read.status == BoundedLine::Status::End) break;
        ++number;
        if (read.status == BoundedLine::Status::Failed) {
            unreadable("read error: " + read.failure);
            break;
        }
        const std::string& line = read.text;
        const bool nul = line.find('\0') != std::string::npos;
        if (nul && !nul_in_name(line)) {
            not_text = true;
            if (first_nul == 0) first_nul = number;
        }
        if (number == 1 && (line.rfind("\xFF\xFE", 0) == 0 || line.rfind("\xFE\xFF", 0) == 0))
            not_text = utf16_mark = true;
        if (!nul && config_keyword(line) != ConfigKey::None) keyword_as_text = true;
        // A longer line would lose the end of its file name: unreadable.
        if (read.text_beyond)
            unreadable("longer than " + std::to_string(kConfigLineWidth) + " characters");
        else if (!apply_line(e, line))
            unreadable("the value is not a whole number");
        else if (const char* fault = name_fault(line))
            unreadable(fault);
        if (config_keyword(line) != ConfigKey::None) any_keyword = true;
    }
    config.close();

    settle_names(f);
    if (not_text && !utf16_mark && keyword_as_text) {
        ierr = 7;   // text but for a NUL byte: whatever else failed, that is the fault named
        if (why) *why = "line " + std::to_string(first_nul);
        return;
    }
    if (not_text) {
        ierr = 6;   // no line of it reads as text: whatever else failed, that is why
        return;
    }
    if (!any_keyword && ierr == 0) {
        ierr = 5;   // empty, or comments only: there is nothing to run
        return;
    }
    if (f.IRUN != 0 && f.IRUN != 1) f.IRUN = 0;
    // An unreadable line is the error to report: a format code that it left
    // out of range (an unreadable INFORM or OFORM keeps the value before it)
    // is not to be repaired in its place, which would run with a format the
    // user did not write.
    if (ierr == 2) return;
    if (f.INFORM < InputFormat::IntegrationListing || f.INFORM > InputFormat::Raw) ierr = 3;
    if (f.OFORM < OutputFormat::Ormel || f.OFORM > OutputFormat::HklWithFactors) ierr = 4;
}

namespace {

// A file beside the program whose name is the configuration's in another
// case ("Kolvex_config.dat"): on a file system that tells the cases apart,
// it is another file. Empty when there is none.
std::string config_in_another_case(const Engine& e) {
    const std::string_view wanted = kConfigName;
    std::error_code ec;
    for (fs::directory_iterator it(e.engine_dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != wanted.size() || name == wanted) continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(name[i])) == wanted[i];
        if (same) return name;
    }
    return {};
}

}  // namespace

std::string config_not_found(const Engine& e) {
    const std::string text = "Kolvex_config.dat file not found in ";
    const std::string other_case = config_in_another_case(e);
    if (!other_case.empty())
        return naming(text, e.engine_dir, ": the file there is named " + other_case + ", and the name must be " +
                                              std::string(kConfigName) + ", in lower case");
    const std::string rule = ": the file " + std::string(kConfigName) + " must lie beside the program";
    // The likeliest slip: the file written into the working directory.
    std::string elsewhere;
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    if (!ec && fs::exists(cwd / kConfigName, ec) && !fs::equivalent(cwd, e.engine_dir, ec))
        elsewhere = "; the " + std::string(kConfigName) + " in the working directory " +
                    shortened_name(cwd.string(), kElsewhereRoom) + " is not read";
    return naming(text, e.engine_dir, rule + elsewhere);
}

void FIX_FILEFORMAT(Engine& e, int& ierr) {
    Files& f = e.files;
    bool input_ok = repair_format(e, f.INFORM, InputFormat::IntegrationListing, InputFormat::Raw, f.FNAME[2],
                                  "('INPUT FORMAT NUMBER ',I5,' NOT RECOGNISED - SET TO HKL FILE')",
                                  "('INPUT FORMAT NUMBER ',I5,' NOT RECOGNISED')",
                                  std::string(" - VALID INFORM: ") + InputFormat::kChoices, InputFormat::ShelxHkl);
    // An hkl output file gets the hkl layout with the transmission factors.
    bool output_ok = repair_format(e, f.OFORM, OutputFormat::Ormel, OutputFormat::HklWithFactors, f.FNAME[3],
                                   "('OUTPUT FORMAT NUMBER ',I5,' NOT RECOGNISED - SET TO HKL FILE')",
                                   "('OUTPUT FORMAT NUMBER ',I5,' NOT RECOGNISED')",
                                   std::string(" - VALID OFORM: ") + OutputFormat::kChoices,
                                   OutputFormat::HklWithFactors);
    if (input_ok && output_ok) ierr = 0;
}

void WRITE_CONFIG_FILE(Engine& e, int& ierr) {
    {
        std::ifstream probe;
        OPEN_DEFAULT(e, probe, ierr);
        if (ierr == -1) return;
    }
    rec::AsaFile config;
    if (!config.open(config_path(e), rec::AsaFile::Mode::Replace)) {
        ierr = -1;
        return;
    }
    static constexpr const char* kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                              "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char date[16], clock[16];
    std::snprintf(date, sizeof date, "%d-%s-%02d", t.tm_mday, kMonths[t.tm_mon % 12], t.tm_year % 100);
    std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    std::string date_text = date;
    date_text.resize(11, ' ');

    const Files& f = e.files;
    static constexpr const char* kLabels[] = {"EXP   ", "PRINT ", "INPUT ", "OUTPUT"};
    bool ok = config.write(rec::format("(7X,'This is the configuration file for Kolvex'/7X,'Created on: ',A11,' at ',A8/)",
                                       {date_text, std::string(clock)}));
    ok = config.write(rec::format("(1X,A6,I2)", {std::string("RUN   "), static_cast<long long>(f.IRUN)})) && ok;
    for (int k = 0; k < 4; ++k)
        ok = config.write(rec::format("(1X,A6,1X,A)", {std::string(kLabels[k]), trim_blanks(f.FNAME[k])})) && ok;
    ok = config.write(rec::format("(1X,A6,I2)", {std::string("INFORM"), static_cast<long long>(f.INFORM)})) && ok;
    ok = config.write(rec::format("(1X,A6,I2)", {std::string("OFORM "), static_cast<long long>(f.OFORM)})) && ok;
    ok = config.flush() && ok;
    config.close();
    ierr = ok ? 0 : 2;
}

}  // namespace kolvex
