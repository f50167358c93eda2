/*
 * Checks that a write goes to a temporary beside the target and then replaces the target whole, so
 * a failure at either step leaves what was there.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"
#include "support/test_files.h"
#include "util/file_write.h"

namespace {

using test_support::ReadFile;

TEST(WriteFileReplacing, ReplacesTheFileWholeAndLeavesNoTemporary) {
  test_support::TempDir dir;
  const std::string path = dir.File("state.json");
  ASSERT_TRUE(util::WriteFileReplacing(path, "first, and longer"));
  // Shorter than the first text, so a leftover tail would show. The explicit length keeps the NUL
  // byte, where a plain literal would end at "sec".
  ASSERT_TRUE(util::WriteFileReplacing(path, std::string("sec\0nd", 6)));
  EXPECT_EQ(ReadFile(path), std::string("sec\0nd", 6));
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST(WriteFileReplacing, AFailureIsNamedAndKeepsTheOldFile) {
  test_support::TempDir dir;
  std::string error;
  const std::string missing = dir.File("no/such/dir/state.json");
  EXPECT_FALSE(util::WriteFileReplacing(missing, "x", &error));
  EXPECT_EQ(error, "cannot write " + missing + ".tmp");
  // A directory in the way of the rename: the write fails there, the directory stays.
  const std::string blocked = dir.File("blocked");
  std::filesystem::create_directories(blocked + "/inside");
  EXPECT_FALSE(util::WriteFileReplacing(blocked, "x", &error));
  // Only the start of the message is matched; the reason after the colon is left open.
  EXPECT_EQ(error.rfind("cannot replace " + blocked + ": ", 0), 0u) << error;
  EXPECT_TRUE(std::filesystem::is_directory(blocked));
}

}  // namespace
