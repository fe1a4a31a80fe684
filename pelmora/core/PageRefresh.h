#pragma once
// What a page refresh found.
enum class PageRefresh {
    Shown,          // every field shows a freshly read value
    NotAssociated,  // the not-connected texts are shown
    DriverFailed,   // an exchange failed; that field and the later ones keep their texts
};
