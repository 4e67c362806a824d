// Pictures of the modules' pages and windows, drawn for real under wine64
// (PictureSession) over the fake world of sim/kit with the real modules: the
// world is played first, so that the modules learn what they show, then each
// picture of kPictures is taken into docs/pictures/ (`make pictures`).
//
// A module's picture is one line of kPictures, and a link in the README.
#include <gtest/gtest.h>

#include <vector>

#include "tests/pictures/picture_session.h"

namespace {

struct ModulePicture {
    const char* file;
    // The module page shown; null: the menu closed, the modules' own windows.
    const char* page;
    // Puts the module in the state shown, once the menu stands; may be null.
    void (*before)();
};

const std::vector<ModulePicture> kPictures = {
};

class ModulePictures : public ashen::test::PictureSession {
protected:
    // The fake world as the modules see it before the pictures.
    void PlayWorld() {
        m_game.ShowConnectionMenu({"Wren", "", "Moss", ""});
        Play(1000);
        m_game.HideConnectionMenu();
    }
};

TEST_F(ModulePictures, OnePicturePerLine) {
    Frames(2);
    PlayWorld();
    for (const ModulePicture& picture : kPictures)
        Take(picture.page, picture.file, picture.before, picture.page ? 300000 : 30000);
}

}  // namespace
