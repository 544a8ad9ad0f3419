// A user at a message box or a setup page, for check-setup.sh under Wine:
// waits for a dialog window that shows a given piece of text, prints that
// text, and presses one of its buttons (or none). "next" is the setup
// program's Next or Install button. "descriptions" selects each component on
// a setup program's components page in turn and checks that its description
// fits its box, printing each with the lines it needs and the lines the box shows.
// Usage: stromarix-answer-box <text piece>
//            <retry|cancel|abort|ignore|ok|next|none|descriptions> [seconds]
// Exit status: 0 when the box was found (and answered), 1 when it did not
// come in time, 2 on a usage error, 3 when a description does not fit.
#include <windows.h>

#include <commctrl.h>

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

// What the dialogs on the screen show instead, to say why none was found.
BOOL CALLBACK tellText(HWND child, LPARAM)
{
    wchar_t text[512];
    if (IsWindowVisible(child) && GetWindowTextW(child, text, 512) > 0) {
        char line[2048];
        const int length =
            WideCharToMultiByte(CP_UTF8, 0, text, -1, line, sizeof line, nullptr, nullptr);
        if (length > 0)
            std::fprintf(stderr, "    %s\n", line);
    }
    return TRUE;
}

BOOL CALLBACK tellShown(HWND window, LPARAM)
{
    wchar_t windowClass[64];
    if (IsWindowVisible(window) && GetClassNameW(window, windowClass, 64) > 0 &&
        std::wcscmp(windowClass, L"#32770") == 0) {
        std::fputs("  a dialog shows:\n", stderr);
        tellText(window, 0);
        EnumChildWindows(window, tellText, 0);
    }
    return TRUE;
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

struct ChildSearch {
    const wchar_t* windowClass;
    int id;
    HWND found = nullptr;
};

BOOL CALLBACK findChild(HWND child, LPARAM param)
{
    auto* search = reinterpret_cast<ChildSearch*>(param);
    wchar_t windowClass[64];
    if (search->windowClass != nullptr && (GetClassNameW(child, windowClass, 64) == 0 ||
                                           std::wcscmp(windowClass, search->windowClass) != 0))
        return TRUE;
    if (search->id != 0 && GetDlgCtrlID(child) != search->id)
        return TRUE;
    search->found = child;
    return FALSE;
}

HWND child(HWND window, const wchar_t* windowClass, int id)
{
    ChildSearch search{windowClass, id};
    EnumChildWindows(window, findChild, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Lines of a static text box's text as the box breaks them. The setup
// program's pages are laid out in the dialog font "MS Shell Dlg" at 8 points
// (a font handle of another program cannot be used here).
int linesNeeded(HWND box, const std::wstring& text, int* linesShown)
{
    RECT client;
    GetClientRect(box, &client);
    HDC dc = GetDC(box);
    const int height = -MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72);
    HFONT font = CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, L"MS Shell Dlg");
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics;
    GetTextMetricsW(dc, &metrics);
    RECT needed = client;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed,
              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(box, dc);
    *linesShown = (client.bottom - client.top) / metrics.tmHeight;
    return (needed.bottom - needed.top + metrics.tmHeight - 1) / metrics.tmHeight;
}

// Where a tree item's name is drawn, in the tree's client coordinates. The
// list belongs to another program, so the rectangle is asked for in memory
// of that program's own.
bool itemNameRect(HWND tree, HTREEITEM item, RECT* rect)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(tree, &processId);
    HANDLE process =
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    if (process == nullptr)
        return false;
    void* remote = VirtualAllocEx(process, nullptr, sizeof(RECT), MEM_COMMIT, PAGE_READWRITE);
    bool found = false;
    if (remote != nullptr) {
        // The item goes in where the rectangle comes out.
        RECT in{};
        std::memcpy(&in, &item, sizeof item);
        found = WriteProcessMemory(process, remote, &in, sizeof in, nullptr) &&
                SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(remote)) &&
                ReadProcessMemory(process, remote, rect, sizeof *rect, nullptr);
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    CloseHandle(process);
    return found;
}

// Points at each component's name in turn with the mouse, as a user reading
// them would (the page describes the component under the mouse pointer), and
// measures the description the page then shows.
int checkDescriptions(HWND page)
{
    HWND tree = child(page, WC_TREEVIEWW, 0);
    HWND description = child(page, L"Static", 1043);
    if (tree == nullptr || description == nullptr) {
        std::fputs("stromarix-answer-box: no component list or description box\n", stderr);
        return 1;
    }
    int status = 1;
    for (auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
         item != nullptr; item = reinterpret_cast<HTREEITEM>(SendMessageW(
                              tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
        RECT name;
        if (!itemNameRect(tree, item, &name)) {
            std::fputs("stromarix-answer-box: cannot find where a component is shown\n", stderr);
            return 1;
        }
        if (status == 1)
            status = 0;
        // First off every item (the pointer may rest on this one already,
        // and the page changes the description only when the item changes).
        RECT list;
        GetClientRect(tree, &list);
        POINT away{list.right - 2, list.bottom - 2};
        ClientToScreen(tree, &away);
        SetCursorPos(away.x, away.y);
        PostMessageW(tree, WM_MOUSEMOVE, 0, MAKELPARAM(list.right - 2, list.bottom - 2));
        Sleep(200);
        SetWindowTextW(description, L"");
        const POINT point{(name.left + name.right) / 2, (name.top + name.bottom) / 2};
        POINT screen = point;
        ClientToScreen(tree, &screen);
        wchar_t text[4096] = L"";
        for (int tries = 0; tries < 20; ++tries) {
            SetCursorPos(screen.x, screen.y);
            PostMessageW(tree, WM_MOUSEMOVE, 0, MAKELPARAM(point.x, point.y));
            Sleep(100);
            GetWindowTextW(description, text, 4096);
            if (text[0] != L'\0' && IsWindowEnabled(description))
                break;
        }
        int shown = 0;
        const int needed = linesNeeded(description, text, &shown);
        std::printf("%d/%d lines: %s\n", needed, shown, utf8(text).c_str());
        if (text[0] == L'\0' || needed > shown)
            status = 3;
    }
    std::fflush(stdout);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fputs("usage: stromarix-answer-box <text piece> "
                   "<retry|cancel|abort|ignore|ok|next|none|descriptions> [seconds]\n",
                   stderr);
        return 2;
    }
    const std::string answer = argv[2];
    int button = 0;
    if (answer == "retry")
        button = IDRETRY;
    else if (answer == "cancel")
        button = IDCANCEL;
    else if (answer == "abort")
        button = IDABORT;
    else if (answer == "ignore")
        button = IDIGNORE;
    else if (answer == "ok" || answer == "next")
        button = IDOK;
    else if (answer != "none" && answer != "descriptions") {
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
        EnumWindows(tellShown, 0);
        return 1;
    }
    std::printf("%s\n", utf8(search.text).c_str());
    std::fflush(stdout);
    if (answer == "descriptions")
        return checkDescriptions(search.box);
    if (button != 0)
        PostMessageW(search.box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(search.box, button)));
    return 0;
}
