#pragma once

// The mode of the vision view's live image as moves under the camera switch
// it: 0 grabs images only, 1 also recognises on them. The vision view plugs
// in at start-up (KVisionView::connectSeams); until then there is no live
// image: the mode reads 0 and a switch goes nowhere.
class KLiveImageMode
{
public:
    static int refreshIndex();
    // Signals the change on the vision view only when there is one.
    static void setRefreshIndex(int value);

    // Each is asked on every use, so the view is built on first use.
    using Reader = int (*)();
    using Writer = void (*)(int value);
    // Null for both unplugs again.
    static void plug(Reader reader, Writer writer);
};
