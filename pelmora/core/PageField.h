#pragma once
// One field of a status page: the control that shows it and the label beside it.
#include <string_view>

struct PageField {
    int controlId;
    std::string_view label;
};
