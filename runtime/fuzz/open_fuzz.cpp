// libFuzzer harness: any bytes as a case file. The open must refuse it with a reason or
// open it; an opened file is walked, read, sorted, written to and compacted, and nothing
// may crash, leak or overflow on the way.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include <varnel/card.h>
#include <varnel/cardfile.h>
#include <varnel/record_names.h>
#include <varnel/status.h>

namespace {

namespace fs = std::filesystem;

// A folder of its own, in memory where the machine has one (no disk writes per input).
const fs::path& folder() {
    static const fs::path dir = [] {
        const fs::path base =
            fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path d = base / ("varnel-open-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

varnel::Card& case_card() {
    static varnel::Card card(
        varnel::load_card_file(std::string(VARNEL_CARDS_DIR) + "/CPR-Card.json"));
    return card;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    varnel::set_busy_wait_ms(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace varnel;
    for (const auto& entry : fs::directory_iterator(folder())) fs::remove(entry.path());
    const std::string path = (folder() / "fuzz.CPR").string();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    Card& card = case_card();
    card.clear();
    Cardfile file;
    if (open_cardfile(open_mode::existing, file, path, card) != status::done) {
        if (file.reason().empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    count_records(file);
    move_record(move_mode::first, file);
    for (int i = 0; i < 64 && !file.at_end(); ++i) {
        read_record(file);
        move_record(move_mode::next, file);
    }
    move_record(move_mode::end, file);
    move_record(move_mode::previous, file);
    read_record(file);
    release_cardfiles();
    change_record(file);
    sort_cardfile(file, {varnel::case_field::child_name, varnel::case_field::order_date});
    card.set_text(varnel::case_field::child_name, "Fuzz");
    add_record(file);
    sort_cardfile(file, {varnel::case_field::child_name});
    delete_record(file);
    compact_cardfile(file);
    close_cardfile(file);
    return 0;
}
