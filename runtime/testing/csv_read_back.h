#pragma once

// A CSV file read back by a real CSV reader: Python's csv module (strict), the file
// opened as UTF-8 with its byte order mark taken off, as a spreadsheet's import splits it.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace varnel::testing {

// The rows of the CSV text, or nothing when the reader refuses it (or python3 is missing).
inline std::optional<std::vector<std::vector<std::string>>> csv_read_back(const std::string& text) {
    namespace fs = std::filesystem;
    const fs::path file =
        fs::temp_directory_path() / ("varnel-csv-" + std::to_string(::getpid()) + ".csv");
    std::ofstream(file, std::ios::binary) << text;
    const std::string command =
        "python3 -c 'import csv, json, sys; print(json.dumps(list(csv.reader(open(sys.argv[1], "
        "encoding=\"utf-8-sig\", newline=\"\"), strict=True))))' '" +
        file.string() + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    char buffer[4096];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
    fs::remove(file);
    const auto j = nlohmann::json::parse(out, nullptr, false);
    if (j.is_discarded() || !j.is_array()) return std::nullopt;
    return j.get<std::vector<std::vector<std::string>>>();
}

}  // namespace varnel::testing
