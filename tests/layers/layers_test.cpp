// The layer order of src/ (declared once, in src/LAYERS) against the
// includes of every source file: includes point down only, peers of one
// layer do not include each other, and every folder has its place.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The src folder beside the folder that ZEL_TESTS_DIR names; every path below is relative to it.
const fs::path kSourceDir = fs::path(ZEL_TESTS_DIR).parent_path() / "src";
constexpr const char* kContextHeader = "context.h";

// Folders named on one line of LAYERS share a rank, and later lines get higher ranks; a higher
// rank is a higher layer.
struct Layers {
  std::map<std::string, int> rank_of_folder;
  int context_rank = -1;  // the lowest layer that may include context.h
};

// Blank lines and lines starting with # are skipped. A line starting with context.h names, in its
// second word, the lowest folder allowed to include that header. That folder must appear on an
// earlier line, or context_rank stays -1, and this line takes no rank of its own.
Layers read_layers() {
  Layers layers;
  std::ifstream in(kSourceDir / "LAYERS");
  std::string line;
  int rank = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first == kContextHeader) {
      std::string lowest;
      words >> lowest;
      layers.context_rank =
          layers.rank_of_folder.count(lowest) ? layers.rank_of_folder[lowest] : -1;
      continue;
    }
    // After the first word, each pass clears the name and extracts the next one; once extraction
    // fails the name stays empty and the loop ends. So "a b" gives a and b the same rank.
    for (std::string folder = first; !folder.empty(); folder.clear(), words >> folder)
      layers.rank_of_folder[folder] = rank;
    ++rank;
  }
  return layers;
}

// The quoted includes of a file.
std::vector<std::string> includes_of(const fs::path& file) {
  // Only quoted includes match, so angle-bracket headers are never checked; match[1] is the path
  // inside the quotes.
  static const std::regex kInclude(R"(^\s*#\s*include\s*"([^"]+)\")");
  std::vector<std::string> found;
  std::ifstream in(file);
  std::string line;
  std::smatch match;
  while (std::getline(in, line)) {
    if (std::regex_search(line, match, kInclude)) found.push_back(match[1]);
  }
  return found;
}

// For a path with no slash the result is empty. An include written without its folder, other than
// context.h, is therefore looked up under the empty name and reported as held by no layer.
std::string folder_of(const std::string& relative_path) {
  const auto slash = relative_path.find('/');
  return slash == std::string::npos ? std::string() : relative_path.substr(0, slash);
}

// Only directories directly under src are checked; files there are not.
TEST(Layers, EveryFolderHasItsPlace) {
  const Layers layers = read_layers();
  ASSERT_FALSE(layers.rank_of_folder.empty()) << "src/LAYERS is missing or empty";
  EXPECT_GE(layers.context_rank, 0) << "src/LAYERS gives context.h no layer";
  for (const auto& entry : fs::directory_iterator(kSourceDir)) {
    if (!entry.is_directory()) continue;
    const std::string folder = entry.path().filename().string();
    EXPECT_TRUE(layers.rank_of_folder.count(folder)) << "src/" << folder << " is not in src/LAYERS";
  }
}

TEST(Layers, IncludesPointDown) {
  const Layers layers = read_layers();
  std::vector<std::string> violations;
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(kSourceDir)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
    ++files;
    const std::string file = fs::relative(entry.path(), kSourceDir).generic_string();
    const std::string folder = folder_of(file);
    // The files at the top of src/ (main.cpp, context.h) sit above the layers.
    if (folder.empty()) continue;
    // A folder missing from LAYERS gets rank -1, so every include from it into a listed folder
    // counts as pointing up.
    const int rank = layers.rank_of_folder.count(folder) ? layers.rank_of_folder.at(folder) : -1;
    for (const std::string& header : includes_of(entry.path())) {
      if (header == kContextHeader) {
        if (rank < layers.context_rank) violations.push_back(file + " includes context.h");
        continue;
      }
      const std::string target = folder_of(header);
      // Includes within one folder are always allowed.
      if (target == folder) continue;
      const auto found = layers.rank_of_folder.find(target);
      if (found == layers.rank_of_folder.end()) {
        violations.push_back(file + " includes " + header + ", which no layer holds");
      } else if (found->second > rank) {
        violations.push_back(file + " includes " + header + " of a higher layer");
      } else if (found->second == rank) {
        violations.push_back(file + " includes " + header + " of a peer command folder");
      }
    }
  }
  EXPECT_GT(files, 0) << "no sources found under " << kSourceDir;
  // Sorting keeps the failure order the same whatever order the directory walk yields.
  std::sort(violations.begin(), violations.end());
  for (const std::string& violation : violations) ADD_FAILURE() << violation;
}

}  // namespace
