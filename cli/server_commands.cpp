// vrn21 upload FILE... and vrn21 download NAME PATH: cardfiles moved between the local
// disk and the office's server chosen with --server (or VARNEL_SERVER, or the settings),
// each copied record by record and compared again (runtime/server's transfer).
#include <sstream>

#include <varnel/server/server_files.h>
#include <varnel/server/transfer.h>

#include "command_list.h"
#include "exit_codes.h"
#include "input_files.h"
#include "say.h"

namespace varnel::cli {
namespace {

constexpr const char* no_server =
    "no server is chosen (--server CONNINFO, VARNEL_SERVER, or server= in "
    "~/.config/Varnel/Varnel.conf)";

// The transfer's lines told as the program's own; 73 when a file was not copied.
int told(int status, const std::string& lines) {
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);)
        say(line.rfind("vrn21: ", 0) == 0 ? line.substr(7) : line);
    return status == 0 ? exit_code::done : exit_code::cannot_write;
}

int run_upload(const Invocation& invocation) {
    if (invocation.context.server.empty()) throw UsageError(no_server);
    if (invocation.arguments.operands.empty()) throw UsageError("name the files to upload");
    CardSet cards = invocation.context.cards();
    server::ServerFiles files(invocation.context.server);
    std::ostringstream out;
    const int status =
        server::upload(files, invocation.arguments.operands,
                       {&cards.card(case_card).def(), &cards.card(payment_card).def()}, out);
    return told(status, out.str());
}

int run_download(const Invocation& invocation) {
    if (invocation.context.server.empty()) throw UsageError(no_server);
    const std::vector<std::string>& names = invocation.arguments.operands;
    if (names.size() != 2) throw UsageError("name the server's file and the local file to write");
    CardSet cards = invocation.context.cards();
    server::ServerFiles files(invocation.context.server);
    std::ostringstream out;
    const int status =
        server::download(files, names[0], names[1],
                         {&cards.card(case_card).def(), &cards.card(payment_card).def()}, out);
    return told(status, out.str());
}

}  // namespace

Command upload_command() {
    return {"upload",
            "--server CONNINFO upload FILE...",
            "case and payment files copied to the office's server",
            "Copies each local case or payment file to the server under its bare name (a\n"
            "name the server has already is refused), record by record, then reads both\n"
            "again and compares them record for record; one line per file.\n",
            {},
            &run_upload};
}

Command download_command() {
    return {"download",
            "--server CONNINFO download NAME PATH",
            "a file of the office's server copied to a new local file",
            "Copies the server's file NAME to the new local file PATH (refused when it\n"
            "exists), record by record, then compares the two record for record.\n",
            {},
            &run_download};
}

}  // namespace varnel::cli
