// The plots need no component kinds.
void registerTestKinds() {}
