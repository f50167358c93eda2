/*
 * Keeps the target file untouched until a complete temporary copy beside it is ready to take its
 * place.
 */
#include "util/file_write.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace util {

bool WriteFileReplacing(const std::string& path, std::string_view bytes, std::string* error) {
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing here brings out errors still held back by the buffer; the enclosing block then
    // closes the stream before the rename.
    if (!out.flush()) {
      if (error) *error = "cannot write " + temp;
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    if (error) *error = "cannot replace " + path + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace util
