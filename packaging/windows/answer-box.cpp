// A user at a message box, for check-setup.sh under Wine: waits for a dialog
// window that shows a given piece of text, prints that text, and presses one
// of its buttons (or none).
// Usage: stromarix-answer-box <text piece> <retry|cancel|none> [seconds]
// Exit status: 0 when the box was found (and answered), 1 when it did not
// come in time, 2 on a usage error.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

struct Search {
    std::wstring piece;
    HWND box = nullptr;
    std::wstring text;
};

BOOL CALLBACK findText(HWND child, LPARAM param)
{
    auto* search = reinterpret_cast<Search*>(param);
    wchar_t text[4096];
    if (GetWindowTextW(child, text, 4096) > 0 && std::wcsstr(text, search->piece.c_str())) {
        search->text = text;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK findBox(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<Search*>(param);
    wchar_t windowClass[64];
    if (!IsWindowVisible(window) || GetClassNameW(window, windowClass, 64) == 0 ||
        std::wcscmp(windowClass, L"#32770") != 0)
        return TRUE;
    EnumChildWindows(window, findText, param);
    if (search->text.empty())
        return TRUE;
    search->box = window;
    return FALSE;
}

std::wstring wide(const char* text)
{
    std::wstring result(std::strlen(text), L'\0');
    const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, result.data(),
                                           static_cast<int>(result.size()) + 1);
    result.resize(length > 0 ? static_cast<std::size_t>(length) - 1 : 0);
    return result;
}

std::string utf8(const std::wstring& text)
{
    std::string result(text.size() * 4, '\0');
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), result.data(),
                            static_cast<int>(result.size()), nullptr, nullptr);
    result.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fputs("usage: stromarix-answer-box <text piece> <retry|cancel|none> [seconds]\n",
                   stderr);
        return 2;
    }
    const std::string answer = argv[2];
    int button = 0;
    if (answer == "retry")
        button = IDRETRY;
    else if (answer == "cancel")
        button = IDCANCEL;
    else if (answer != "none") {
        std::fprintf(stderr, "stromarix-answer-box: no such answer: %s\n", argv[2]);
        return 2;
    }
    const int seconds = argc == 4 ? std::atoi(argv[3]) : 60;

    Search search;
    search.piece = wide(argv[1]);
    for (int tries = 0; search.box == nullptr && tries < seconds * 4; ++tries) {
        Sleep(250);
        EnumWindows(findBox, reinterpret_cast<LPARAM>(&search));
    }
    if (search.box == nullptr) {
        std::fprintf(stderr, "stromarix-answer-box: no window shows \"%s\"\n", argv[1]);
        return 1;
    }
    std::printf("%s\n", utf8(search.text).c_str());
    std::fflush(stdout);
    if (button != 0)
        PostMessageW(search.box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(search.box, button)));
    return 0;
}
