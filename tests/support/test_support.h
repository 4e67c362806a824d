// Helpers shared by the test programs.
#pragma once

#include <string>

namespace ashen::test {

// A fresh empty folder under the temporary folder, removed with everything in
// it when the object goes. Path() ends in a separator.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + name; }

private:
    std::string m_path;
};

}  // namespace ashen::test
