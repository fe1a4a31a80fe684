#pragma once
// A mutex that a thread takes by waiting on it and may take again while it holds it. Mutexes of
// the same name within the process share one state.
#include <memory>

#include "JSynchronizationObject.h"

class JMutex : public JSynchronizationObject {
public:
    // Raises ESynchronizationException ("create mutex") when the mutex cannot be created.
    JMutex(const char* name, bool initiallyOwned);
    ~JMutex();

    // Gives up one level of the calling thread's ownership; false when it does not hold it.
    bool release();

    struct State;

private:
    std::shared_ptr<State> m_state;
};
