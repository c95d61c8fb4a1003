// Placeholder entry until the game-definition record and the run loop exist.
int main() { return 0; }
