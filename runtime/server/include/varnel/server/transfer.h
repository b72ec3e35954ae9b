#pragma once

// Moving cardfiles between the local disk and an office's server: each file copied record
// by record in file order, then both read again and compared record for record, and told
// in one line.

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <varnel/card.h>
#include <varnel/server/server_files.h>

namespace varnel::server {

// Copies each local cardfile (of one of the cards) to the server under its bare name,
// refusing a name the server has already. 0 when every file was copied and checked, 1
// otherwise; one line per file on `out`.
int upload(ServerFiles& server, const std::vector<std::string>& paths,
           const std::vector<const CardDef*>& cards, std::ostream& out);

// Copies the server's file `name` to the new local file `path` (refused when it exists).
int download(ServerFiles& server, const std::string& name, const std::string& path,
             const std::vector<const CardDef*>& cards, std::ostream& out);

}  // namespace varnel::server
