// A fresh folder for one test, removed afterwards.
#pragma once

#include <QTemporaryDir>
#include <string>

namespace ondrel::testing {

class TempFolder {
public:
    TempFolder() { dir_.setAutoRemove(true); }
    // The folder path ending with '/'.
    std::string path() const { return dir_.path().toStdString() + "/"; }
    std::string file(const std::string& name) const { return path() + name; }

private:
    QTemporaryDir dir_;
};

}  // namespace ondrel::testing
