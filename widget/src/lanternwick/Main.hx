package lanternwick;

class Main {
	static function main() {
		// With dontWaitStage this runs inside the document's constructor, so
		// the entry points work as soon as the Loader hands the movie over.
		Widget.instance = new Widget(flash.Lib.current);
	}
}
