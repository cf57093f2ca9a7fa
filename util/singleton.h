// singleton.h — the one instance of each manager, created on first use and kept for the
// whole process: Singleton<StageManager>::getInstance().
#pragma once

template <class T>
class Singleton {
public:
    // The process-wide instance of T (a function-local static).
    static T& getInstance() {
        static T instance;
        return instance;
    }
};
