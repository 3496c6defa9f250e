# Filled in by the music work.
