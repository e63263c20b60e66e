# The start of a new player's path with real X11 input (xdotool), for the
# scripts that drive the release program on an X server: sourced, with
# $window the game's window.

# The first start is full screen, which on an X server without a window
# manager makes the window cover the display; Alt+Enter makes it a window
# of the game's size, once the player screen is up.
xsteps_windowed() {
  sleep 2
  xdotool key --window "$window" alt+Return
  local size
  for _ in $(seq 100); do
    size=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
    [ "$size" = 800x600 ] && break
    sleep 0.1
  done
  sleep 2
}

# The first start asks for a name: the player types it and presses Enter.
xsteps_name() {
  xdotool mousemove --window "$window" 400 300
  sleep 0.5
  xdotool type --window "$window" --delay 80 "$1"
  xdotool key --window "$window" Return
}

# "New game" opens the map through a fade (the first click may only bring
# the window to the front); then the fade out of the menu and into the map.
xsteps_new_game() {
  xdotool mousemove --window "$window" 400 215 click 1
  sleep 0.5
  xdotool click 1
  sleep 8
}

# The study's plaque opens the first scene through a fade; Enter moves its
# opening conversation on.
xsteps_study() {
  xdotool mousemove --window "$window" 156 375 click 1
  sleep 0.5
  xdotool click 1
  sleep 6
  for _ in 1 2 3 4; do
    xdotool key --window "$window" Return
    sleep 1
  done
}
