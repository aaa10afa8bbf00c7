// The platform registers no component kinds.
void registerTestKinds() {}
