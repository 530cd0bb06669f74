// A library with one symbol to find.
extern "C" __declspec(dllexport) int answer() {
    return 42;
}
