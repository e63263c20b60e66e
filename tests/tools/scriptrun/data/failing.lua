print("before")
error("stopped here")
