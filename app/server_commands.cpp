#include "server_commands.h"

#include <iostream>

#include <varnel/card.h>
#include <varnel/embedded_cards.h>
#include <varnel/server/server_files.h>
#include <varnel/server/transfer.h>

namespace varnel::app {

std::optional<int> run_server_command(const std::vector<std::string>& args,
                                      const std::string& server) {
    if (args.size() < 2 || (args[1] != "upload" && args[1] != "download")) return std::nullopt;
    const std::string& command = args[1];
    if (server.empty()) {
        std::cerr << "vrn21 " << command
                  << ": no server is chosen (--server CONNINFO, VARNEL_SERVER, or server= in "
                     "~/.config/Varnel/Varnel.conf).\n";
        return 2;
    }
    CardSet cards = CardSet::from_embedded(embedded_cards());
    const std::vector<const CardDef*> defs = {&cards.card("CPR-Card").def(),
                                              &cards.card("PMT-Card").def()};
    server::ServerFiles files(server);
    const std::vector<std::string> rest(args.begin() + 2, args.end());
    if (command == "upload") return server::upload(files, rest, defs, std::cerr);
    if (rest.size() != 2) {
        std::cerr << "vrn21 download: name the server's file and the local file to write "
                     "(vrn21 download NAME PATH).\n";
        return 2;
    }
    return server::download(files, rest[0], rest[1], defs, std::cerr);
}

}  // namespace varnel::app
