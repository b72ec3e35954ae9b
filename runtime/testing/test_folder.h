#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace varnel::testing {

// A new, empty folder of the test's own in the temporary folder ("varnel-period-Ab12Cd"):
// made by mkdtemp, so no test's name, parameter or process can make two tests share one or
// put it anywhere but directly in the temporary folder. The fixture removes it.
inline std::filesystem::path fresh_test_folder(const std::string& prefix) {
    std::string name = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(name.data())) return {};
    return name;
}

}  // namespace varnel::testing
