#pragma once
// Small file helpers for both targets.
#include <optional>
#include <string>
#include <vector>

namespace sim {

char PathSeparator();
std::string JoinPath(const std::string& a, const std::string& b);
// `/` and `\` both accepted; turned into the platform's separator.
std::string NativePath(const std::string& path);
void MakeFolders(const std::string& path);
bool FileExists(const std::string& path);
bool IsFolder(const std::string& path);
std::optional<std::string> ReadFile(const std::string& path);
// Creates the file's folders first.
bool WriteFile(const std::string& path, const std::string& content);
// For the files a user names: no folder is made, a folder is not read as a
// file, and on failure `error` gets the system's reason ("No space left on
// device" shows at the flush or the close, and is reported too).
std::optional<std::string> ReadFileChecked(const std::string& path, std::string* error);
bool WriteFileChecked(const std::string& path, const std::string& content, std::string* error);
void RemoveFile(const std::string& path);
void RemoveTree(const std::string& path);
std::string MakeTempFolder();
std::string AbsolutePath(const std::string& path);
bool ChangeFolder(const std::string& path);

// Splits text at LF, dropping one CR before each LF; the last piece only when
// it is not empty.
std::vector<std::string> SplitLines(const std::string& text);

// Equal texts apart from ASCII letter case, as INI section and key names compare.
bool SameTextIgnoringCase(const std::string& a, const std::string& b);

}  // namespace sim
