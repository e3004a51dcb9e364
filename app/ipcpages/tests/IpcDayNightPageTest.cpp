// The day/night page on the panel's DayNight tab against a simulated camera.
