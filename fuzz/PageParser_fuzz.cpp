// Pages come from any web site: the parser library must take any bytes as a
// page without reading outside them, and report only http(s) addresses.
#include "parser/PageParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 300000)
        return 0;
    const std::string html(reinterpret_cast<const char *>(data), size);
    CPageParser parser;
    parser.Parse("http://site.test/dir/page.html", html);
    for (const CPageParser::STREAM &s : parser.Streams()) {
        std::string head = s.url.substr(0, 8);
        for (char &c : head)
            c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
        if (head.compare(0, 7, "http://") != 0 && head.compare(0, 8, "https://") != 0)
            std::abort();
    }
    return 0;
}
