# Puts the page's style and script inline into its HTML and writes the document as a C++ byte array.
#   cmake -DWEB_DIR=dir -DOUTPUT=file.cpp -P embed-web-page.cmake
file(READ ${WEB_DIR}/index.html page)
file(READ ${WEB_DIR}/page.css style)
file(READ ${WEB_DIR}/page.js script)
string(FIND "${script}" "</script" closing)
if(NOT closing EQUAL -1)
  message(FATAL_ERROR "page.js holds \"</script\", which would end the inline script early")
endif()
string(REPLACE "@QUORVANE_PAGE_CSS@" "${style}" page "${page}")
string(REPLACE "@QUORVANE_PAGE_JS@" "${script}" page "${page}")
file(WRITE ${OUTPUT}.html "${page}")
file(READ ${OUTPUT}.html bytes HEX)
file(REMOVE ${OUTPUT}.html)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
file(WRITE ${OUTPUT} "// Generated from tools/quorvane/serve/web/ by cmake/embed-web-page.cmake.
#include \"quorvane/serve/webpage.h\"

namespace quorvane::host {
namespace {
const unsigned char kPage[] = {${bytes}};
}  // namespace

std::string_view WebPage() { return {reinterpret_cast<const char*>(kPage), sizeof kPage}; }

}  // namespace quorvane::host
")
