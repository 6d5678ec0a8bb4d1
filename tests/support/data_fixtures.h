#pragma once
// The committed broken and valid data files of tests/fixtures/data and the
// screen lines each must give, as its README lists them:
//   NAME.dat: first line | second line     (<file> stands for the input file's name)
//   NAME.dat: valid ...

#include <fstream>
#include <string>
#include <vector>

namespace kv_test {

inline const std::string DATA_FIXTURES = std::string(KOVRAMEL_SOURCE_DIR) + "/tests/fixtures/data";

struct DataFixture {
    std::string file;
    std::vector<std::string> lines;  // the screen lines; empty for a valid file
    bool valid = false;
};

inline std::vector<DataFixture> data_fixtures()
{
    std::vector<DataFixture> list;
    std::ifstream readme(DATA_FIXTURES + "/README");
    std::string line;
    while (std::getline(readme, line)) {
        std::size_t colon = line.find(".dat: ");
        if (colon == std::string::npos || line.find(' ') < colon) continue;
        DataFixture f;
        f.file = line.substr(0, colon + 4);
        std::string rest = line.substr(colon + 6);
        f.valid = rest.rfind("valid", 0) == 0;
        for (std::size_t at = 0; !f.valid;) {
            std::size_t bar = rest.find(" | ", at);
            f.lines.push_back(rest.substr(at, bar == std::string::npos ? bar : bar - at));
            if (bar == std::string::npos) break;
            at = bar + 3;
        }
        list.push_back(f);
    }
    return list;
}

// The line with every <file> replaced by the name.
inline std::string with_file_name(std::string text, const std::string& file)
{
    const std::string mark = "<file>";
    for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
        text.replace(at, mark.size(), file);
    return text;
}

}  // namespace kv_test
