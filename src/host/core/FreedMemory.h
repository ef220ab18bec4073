#pragma once

// Gives memory freed by large work (a catalogue's packet, the word index taking in a whole catalogue) back
// to the system. The C library's allocator keeps what was freed for later use, and a till that once took in
// a catalogue of hundreds of thousands of items would hold most of a gigabyte for good; on a tablet the
// system may end a till that holds that much. Costs some milliseconds: after large work only.
class FreedMemory {
public:
    static void giveBack();
};
