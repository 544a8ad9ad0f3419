// A program that stops answering, for check-setup.sh under Wine: makes a
// top-level window, handles its messages for a moment, then creates a given
// file and handles none until a second given file exists, as a hung program
// does. Meanwhile it notes whether another program sent it a message and
// waited for the answer (a broadcast that skips hung windows sends none).
// Usage: stromarix-hung-window <file it creates when hung> <file to wait for>
// Prints "waited for" or "not waited for"; exit status 0, or 2 on a usage error.
#include <windows.h>

#include <cstdio>

namespace {

void handleWaiting()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3) {
        std::fputs("usage: stromarix-hung-window <file it creates when hung> <file to wait for>\n",
                   stderr);
        return 2;
    }
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"StromarixHungWindow";
    RegisterClassW(&windowClass);
    CreateWindowExW(0, windowClass.lpszClassName, L"Hung", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                    nullptr, nullptr, windowClass.hInstance, nullptr);
    for (int i = 0; i < 10; ++i) {
        handleWaiting();
        Sleep(100);
    }
    // Hung from here: the queue is only looked at, never emptied, so that
    // Windows counts the window as not answering after five seconds.
    CloseHandle(CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    bool waitedFor = false;
    while (GetFileAttributesW(argv[2]) == INVALID_FILE_ATTRIBUTES) {
        if (HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE)
            waitedFor = true;
        Sleep(50);
    }
    handleWaiting();
    std::puts(waitedFor ? "waited for" : "not waited for");
    return 0;
}
