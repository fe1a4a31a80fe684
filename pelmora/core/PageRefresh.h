#pragma once
// What a page refresh found.
enum class PageRefresh {
    Shown,          // every field shows a freshly read value
    NotAssociated,  // the not-connected texts are shown
    DriverFailed,   // an exchange failed; that field and the later ones keep their texts
    Pending,        // the exchanges run on the driver queue; the page keeps its texts until then
};
