// The print-file banner: program box, run date and experiment file.
#include "services/banner.h"

#include <cstdio>

#include "include/routines.h"
#include "services/streams.h"

namespace kolvex {

namespace {

constexpr const char* kLeadingRecords = "(//////////////////)";
constexpr const char* kProgramBox =
    "(1X,76('*')/2(' *',74(' '),'*'/),' *',24X,'    KOLVEX PROGRAM       ',24X,' *'/"
    "2(' *',74(' '),'*'/),' *',24X,'   BASE VERSION',F5.2,'     ',25X,'*'/' *',24X,A27,23X,'*'/"
    "' *',20X,'LATEST UPDATE:   ',A12,25X,'*'/2(' *',74(' '),'*'/),1X,76('*'))";
constexpr const char* kRunLines = "(/10X,'KOLVEX RUN ON: ',A24/10X,'EXPERIMENT FILE IS: ',A/)";

// The edition's name in the program box; blank in this edition.
const std::string kEditionText(27, ' ');

// English names whatever the locale: the banner is read by people and
// compared by programs across installations.
constexpr const char* kWeekdays = "SunMonTueWedThuFriSat";
constexpr const char* kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";

}  // namespace

std::string run_date_text(const std::tm& t) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3s %.3s %2d %02d:%02d:%02d %4d", kWeekdays + 3 * (t.tm_wday % 7),
                  kMonths + 3 * (t.tm_mon % 12), t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_year + 1900);
    return buf;
}

std::string run_date_text() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return run_date_text(local);
}

void WRITE_HEADER(Engine& e, rec::AsaFile& out) {
    const Files& f = e.files;
    // The date is a 12-character text; a shorter one is padded, not shifted.
    std::string version_date = f.VERSION_DATE;
    version_date.resize(12, ' ');
    bool written = out.write(rec::format(kLeadingRecords, {}));
    written = out.write(rec::format(kProgramBox, {f.VERSION_NO, kEditionText, version_date})) && written;
    written = out.write(rec::format(kRunLines, {run_date_text(), f.FNAME[0]})) && written;
    // Remembered for the close-down (print file) or the message's check (error log).
    if (!written && &out == &e.io->prt) e.io->prt_failed = true;
    if (!written && &out == &e.io->errlog) e.io->errlog_failed = true;
}

}  // namespace kolvex
