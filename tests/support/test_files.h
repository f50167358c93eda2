#pragma once
// The files the tests read and write: a whole file as text, and the shipped car catalog the
// level-file loads check their cars against (read once).

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driving/model/car_catalog.h"

namespace test_support {

// The whole file, or "" when it cannot be read.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Writes `text` as the whole of `path`; returns the path.
inline std::string WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  return path;
}

inline const driving::CarCatalog& Cars() {
  static const driving::CarCatalog cars = [] {
    driving::CarCatalog c;
    std::vector<std::string> errors;
    EXPECT_TRUE(driving::LoadCarCatalog(driving::DefaultCarCatalogPath(), &c, &errors))
        << (errors.empty() ? "" : errors[0]);
    return c;
  }();
  return cars;
}

}  // namespace test_support
