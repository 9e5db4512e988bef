// The engine's main program: one run, from taking the lock file to closing down.
#include "include/codes.h"
#include "run/kolvex_main.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <mutex>

#include "include/routines.h"
#include "run/config.h"
#include "run/frame.h"
#include "run/stop_signals.h"
#include "process/outputs.h"
#include "services/boxes.h"
#include "services/message_text.h"
#include "services/messages.h"
#include "services/streams.h"
#include "services/staged_files.h"

namespace kolvex {

namespace {

const std::string kStars(25, '*');
// Room for the working directory in the message of an experiment file not found.
constexpr std::size_t kWorkingDirRoom = 80;

// Reads the configuration; false when the run cannot go on (reported).
bool configure(Engine& e) {
    int ierr = 0;
    std::string why;
    READ_CONFIG_FILE(e, ierr, &why);
    {
        const std::lock_guard<std::mutex> guard(e.io->frame_guard);
        e.io->configured = true;
    }
    switch (ierr) {
        case 0: return true;
        case 3:
        case 4:
            FIX_FILEFORMAT(e, ierr);   // reports itself
            return ierr == 0;
        case -1: ERROR(e, "Cannot open Kolvex_config.dat file" + (why.empty() ? std::string() : " " + why)); return false;
        case 1: ERROR(e, config_not_found(e)); return false;
        case 5: ERROR(e, "Kolvex_config.dat file is empty: it names no files"); return false;
        case 6:
            ERROR(e, "Kolvex_config.dat file holds no line Kolvex can read as text (a UTF-16 or binary file): "
                     "save it as plain text (ASCII or UTF-8)");
            return false;
        case 7:
            ERROR(e, "Kolvex_config.dat file is not plain text: " + why +
                         " holds a NUL byte (byte 0), which no text file holds: remove it, or save the file as "
                         "plain text (ASCII or UTF-8)");
            return false;
        default:
            ERROR(e, "Error reading Kolvex_config.dat file" + (why.empty() ? std::string() : ": " + why));
            return false;
    }
}

// The message of a data file (k, indexed as FNAME) that could not be
// opened: its name and the system's reason, or that the configuration
// names none.
std::string open_error(const Engine& e, int k, const std::string& why) {
    static const char* const kOpenErrors[] = {"Error opening exp file", "Error opening print file",
                                              "Error opening input data file", "Error opening output data file"};
    static const char* const kKeywords[] = {"EXP", "PRINT", "INPUT", "OUTPUT"};
    const std::string& name = e.files.FNAME[k];
    if (name.empty())
        return kOpenErrors[k] + std::string(": no file is named on the ") + kKeywords[k] + " line of " + kConfigName;
    std::string where;
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    // A relative experiment file is looked for in the working directory,
    // which is not always the one the user had in mind.
    if (k == 0 && std::filesystem::path(name).is_relative() && !ec)
        where = " (looked for in the working directory " + shortened_name(cwd.string(), kWorkingDirRoom) + ")";
    return naming(kOpenErrors[k] + std::string(" "), name, ": " + why + where);
}

bool open_data_files(Engine& e) {
    CHECK_DATA_FILES(e);
    if (e.flags.IABORT == 1 || !output_names_resolve(e)) return false;
    if (!sweep_orphaned_outputs(e)) return false;
    int ierr = 0;
    std::string why;
    OPEN_KOLVEX_FILES(e, ierr, &why);
    if (ierr >= 1 && ierr <= 4) ERROR(e, open_error(e, ierr - 1, why));
    if (ierr != 0) return false;
    // Opening created the print file and the output's temporary file: a link
    // that pointed nowhere now points at a file of its own.
    CHECK_DATA_FILES(e);
    return e.flags.IABORT != 1;
}

void write_data_files_block(Engine& e) {
    const Files& f = e.files;
    print(e, "(/A25,'****** DATA FILES*********',A25/)", {kStars, kStars});
    print(e, "(/5X,'INPUT DATA FILE: ',A)", {f.FNAME[2]});
    print(e, "(/5X,'OUTPUT DATA FILE: ',A)", {f.FNAME[3]});
    print(e, "(/A25,'**** REFLECTION DATA *****',A25/)", {kStars, kStars});
}

// The model, then the input echo after its listings, then the model's fit in
// the cell; a model refused once its cards were read is raised after the
// echo, which shows it. False after a fatal error.
bool build_model(Engine& e) {
    const std::string refused = BUILD_MODEL(e);
    if (e.flags.IABORT == 1) return false;
    WRITE_CRYSTAL_DATA(e);
    if (!refused.empty()) {
        ERROR(e, refused);
        return false;
    }
    CHECK_MODEL_IN_CELL(e);
    return e.flags.IABORT == 0;
}

// The hkl formats hold 2theta only, as the angle between the two beams:
// output format 1 has columns for omega, chi and phi as well, and gets 0.00
// in them. Said once, so that nobody takes them for measured angles.
void warn_of_angles_not_in_input(Engine& e) {
    const Files& f = e.files;
    if (f.OFORM != OutputFormat::Ormel || f.INFORM == InputFormat::IntegrationListing) return;
    WARNING(e, "OMEGA, CHI AND PHI ARE NOT IN INPUT FORMAT " + std::to_string(f.INFORM) +
                   ": OUTPUT FORMAT 1 WRITES THEM AS 0.00");
}

// The steps between taking the lock and closing down; returns at the first
// fatal error.
void run_steps(Engine& e) {
    Files& f = e.files;
    SET_CONFIG(e);
    if (!configure(e)) return;
    if (!open_data_files(e)) return;
    WRITE_HEADER(e, e.io->prt);

    READ_CRYSTAL_DATA(e);
    if (e.flags.IABORT == 1) return;
    PRE_PROCESS(e);
    if (f.IGRID != 0) OPEN_GRID(e);
    if (e.flags.IABORT == 1) return;

    if (!build_model(e)) return;
    if (e.flags.IMODEL != 1) {
        ERROR(e, "CRYSTAL MODEL WAS NOT BUILT");
        return;
    }

    write_data_files_block(e);
    // Direction cosines in the reflection file are turned into beam vectors
    // through the orientation matrix, so formats 2 and 3 need all of it.
    if ((f.INFORM == InputFormat::ShelxHkl || f.INFORM == InputFormat::Raw) && e.cell.NUB != 3) {
        ERROR(e, "UB MISSING FROM EXP FILE - NEEDED TO CONVERT DIRECTION COSINES IN HKL FILE");
        return;
    }

    warn_of_angles_not_in_input(e);
    PROCESS_DATA(e);
    if (e.flags.IABORT == 1) return;
    WRITE_CIF_KOLVEX(e);
}

// The end of a run without a fatal error: the output is closed, the print
// file and the error log are checked, every output takes its real name, and
// only then does the print file say that the run completed. After a fatal
// error the outputs of the previous run stay.
void finish_outputs(Engine& e) {
    if (e.flags.IABORT == 1) {
        discard_outputs(e);
        return;
    }
    close_grid_listing(e);
    if (lock_still_held(e) && close_output(e) && records_stored(e)) {
        std::string why;
        const std::string& out = e.files.FNAME[3];
        // Complete only when every output holds all its records, the CIF block included.
        const bool complete = outputs_whole(e, cif_file_name(out));
        const std::vector<std::string> companions = commit_companions(e);
        // Engines whose outputs share a folder, also from other directories, commit one at a time;
        // the boxes of what is said meanwhile wait until the locks are let go.
        const BoxesAfterLocks boxes(e);
        const FolderLocks locks(commit_members(e, companions), CommitLock::Wait::Yes);
        if (!put_back_interrupted_commits(e, locks)) {
            // reported; the outputs of this run are not committed
        } else if (!commit_outputs(e, locks, companions, why)) {
            ERROR(e, "CANNOT RENAME THE OUTPUT FILES INTO PLACE: " + why);
        } else if (complete) {
            print_completion(e);
        }
    }
    discard_outputs(e);
}

// A failure the steps did not foresee still ends the run in order: reported
// as a fatal error, then the close-down removes the lock file.
template <class Step>
void guarded(Engine& e, Step step) {
    try {
        step();
    } catch (const std::exception& x) {
        try {
            ERROR(e, std::string("INTERNAL ERROR: ") + x.what());
        } catch (...) {
            e.flags.IABORT = 1;
            std::cerr << "kolvex: internal error: " << x.what() << '\n';
        }
    }
}

int exit_status(const Engine& e) { return e.flags.IABORT == 1 || e.io->errlog_failed ? 1 : 0; }

}  // namespace

int run_engine(Engine& e) {
    Files& f = e.files;
    f.VERSION_DATE = "14-FEB-2024";
    f.VERSION_NO = 7.3;
    e.flags.IABORT = 0;
    e.flags.IMODEL = 0;
    f.INFORM = 0;
    f.OFORM = 0;
    f.IRUN = 1;   // until the configuration says otherwise, every failure is shown

    // An engine that cannot take the lock leaves the directory alone: the
    // error log and the files belong to the engine that holds the lock. It
    // tells the user in its box (standard error without a display) and ends.
    int ierr = 0;
    LOCK(e, 1, ierr);
    if (ierr != 0) {
        e.flags.IABORT = 1;
        const std::string text = lock_refusal(e);
        try {
            ERRORBOX(e, text);
        } catch (const std::exception&) {
            std::cerr << "kolvex: " << text << '\n';
        }
        return 1;
    }
    DELETE_ERROR_LOG(e);

    guarded(e, [&] { run_steps(e); });
    guarded(e, [&] { finish_outputs(e); });
    guarded(e, [&] { CLOSE_PROGRAM(e); });
    SUMMARISE_WARNINGS(e);
    return exit_status(e);
}

int run_engine() {
    Engine e;
    e.engine_dir = engine_directory();
    ignore_write_signals();
    const StopSignals stop(e);   // before the boxes and the reflection loop start threads
    e.boxes = make_message_boxes();
    return run_engine(e);
}

}  // namespace kolvex
