# Filled in by the scene work.
